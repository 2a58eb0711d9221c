#pragma once

#include "clFreedSpace.h"

#include <QFrame>
#include <QTimer>

#include <functional>

class QLabel;
class QTextEdit;
class QToolButton;

// The panel under the results tree: the summary of the last results (TipIndex 0) or one of
// three usage tips (1 to 3). "next tip" cycles through them; the close button slides the
// panel shut. ShowTip always re-opens it.
class TTipsPanel : public QFrame
{
    Q_OBJECT
public:
    static constexpr int FullHeight = 72;
    static constexpr int CloseStep = 3;       // px per tick
    static constexpr int CloseIntervalMs = 25;

    explicit TTipsPanel(QWidget *Parent = nullptr);

    int TipIndex() const { return FTipIndex; }
    void SetTipIndex(int Index); // clamped to 0..3
    // Where the summary's figures come from (the results as they are); none shows no results.
    void SetSummarySource(std::function<TResultsSummary()> Source) { FSource = std::move(Source); }
    // Full height, visible, and the text of TipIndex.
    void ShowTip();
    // Shows the new figures, but only while the summary is the current text.
    void RefreshSummary();
    // The same without opening a panel the user closed: for changes of marks and entries.
    void UpdateSummary();
    void NextTip();
    // Starts the closing slide unless it already runs.
    void StartClosing();
    bool Closing() const { return FCloseTimer.isActive(); }
    QString PlainText() const;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void WriteText();
    void CloseTick();
    void SetLinkUnderline(bool On);

    int FTipIndex = 0;
    std::function<TResultsSummary()> FSource;
    QTextEdit *FText = nullptr;
    QLabel *FNextTip = nullptr;
    QToolButton *FClose = nullptr;
    QTimer FCloseTimer;
};
