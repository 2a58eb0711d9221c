#pragma once

#include <QTextBrowser>

// The user guide, shown in a window of our own so that asking for help again brings the
// same window to the front instead of opening another.
class THelpWindow : public QTextBrowser
{
    Q_OBJECT
public:
    static QString Title() { return QStringLiteral("Vantrel Paxmere - Instructions"); }
    // A window of its own that belongs to Owner: closed when its owner goes, and usable while
    // a modal Owner is open.
    THelpWindow(const QString &FileName, QWidget *Owner);
};
