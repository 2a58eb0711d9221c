#include "fAbout.h"

#include "utsCommonFuncs.h"
#include "utsMessages.h"
#include "utsProductInfo.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A label that acts as a link: underlined while the mouse is over it, runs its action when
// clicked.
class TLinkLabel : public QLabel
{
public:
    TLinkLabel(const QString &Text, std::function<void()> Action, QWidget *Parent)
        : QLabel(Text, Parent), FAction(std::move(Action))
    {
        setCursor(Qt::PointingHandCursor);
        setStyleSheet(QStringLiteral("color: #1a5fb4;"));
    }

protected:
    void enterEvent(QEnterEvent *) override { SetUnderline(true); }
    void leaveEvent(QEvent *) override { SetUnderline(false); }
    void mouseReleaseEvent(QMouseEvent *) override
    {
        // An empty function would throw when called.
        if (FAction)
            FAction();
    }

private:
    void SetUnderline(bool On)
    {
        // font() gives a copy to work on, so the change takes effect only through setFont.
        QFont F = font();
        F.setUnderline(On);
        setFont(F);
    }
    std::function<void()> FAction;
};

} // namespace

TAboutForm::TAboutForm(QWidget *Parent)
    : QDialog(Parent),
      FTemplates{QStringLiteral("%s"), QStringLiteral("Version %s"), QString(),
                 QStringLiteral("Copyright \u00A9 %s. All rights reserved.")}
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About"));
    setModal(true);
    OpenTarget = [](const QString &Target) { OpenWebPage(Target); };

    auto *Panel = new QWidget(this);
    Panel->setObjectName(QStringLiteral("Panel1"));
    Panel->setAutoFillBackground(true);
    QPalette P = Panel->palette();
    // Both colours are fixed together: with only the background white, a dark theme's light text
    // would be unreadable on it.
    P.setColor(QPalette::Window, Qt::white);
    P.setColor(QPalette::WindowText, Qt::black);
    Panel->setPalette(P);

    // This text only holds the place until showEvent puts the title there. The large font is
    // derived from the label's own, so it follows the desktop's font size.
    FTitle = new QLabel(QStringLiteral("LabelTitle1"), Panel);
    FTitle->setObjectName(QStringLiteral("LabelTitle1"));
    QFont Big = FTitle->font();
    Big.setPointSizeF(Big.pointSizeF() * 1.8);
    Big.setBold(true);
    FTitle->setFont(Big);
    FVersion = new QLabel(Panel);
    FVersion->setObjectName(QStringLiteral("LabelVersion"));

    auto *Links = new QVBoxLayout;
    Links->addWidget(AddLink(QStringLiteral("LinkHelp"), QStringLiteral("View Help File"), Panel, [this] {
        if (OnOpenHelp)
            OnOpenHelp();
    }));
    Links->addWidget(AddLink(QStringLiteral("LinkWebsite"), QStringLiteral("Visit website"), Panel,
                             [this] { OpenTarget(ProductWebSite()); }));
    Links->addWidget(AddLink(QStringLiteral("LinkSupport"), QStringLiteral("Need support?"), Panel,
                             [this] { OpenTarget(ProductWebSite() + QStringLiteral("/support")); }));
    Links->addWidget(AddLink(QStringLiteral("LinkUpdates"), QStringLiteral("Check for updates"), Panel, [this] {
        if (OnOpenUpdatePage)
            OnOpenUpdatePage();
    }));
    Links->addStretch();

    auto *Texts = new QVBoxLayout;
    Texts->addWidget(FTitle);
    Texts->addWidget(FVersion);
    Texts->addStretch();
    auto *PanelLayout = new QHBoxLayout(Panel);
    PanelLayout->setContentsMargins(20, 18, 20, 18);
    PanelLayout->addLayout(Texts, 1);
    PanelLayout->addLayout(Links);

    FCopy = new QLabel(this);
    FCopy->setObjectName(QStringLiteral("LabelCopy"));
    // Its parent is the window rather than the panel, as it sits in the strip below.
    QLabel *License = AddLink(QStringLiteral("LinkLicense"), QStringLiteral("License Agreement"), this,
                              [this] { OpenTarget(AppDirectory() + QStringLiteral("License.rtf")); });
    auto *Ok = new QPushButton(QStringLiteral("OK"), this);
    Ok->setObjectName(QStringLiteral("ButtonOK"));
    Ok->setDefault(true);
    connect(Ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *Bottom = new QHBoxLayout;
    auto *Legal = new QVBoxLayout;
    Legal->addWidget(FCopy);
    Legal->addWidget(License);
    Bottom->addLayout(Legal, 1);
    Bottom->addWidget(Ok, 0, Qt::AlignBottom);
    Bottom->setContentsMargins(20, 10, 20, 14);

    auto *Main = new QVBoxLayout(this);
    Main->setContentsMargins(0, 0, 0, 0);
    Main->setSpacing(0);
    Main->addWidget(Panel);
    Main->addLayout(Bottom);
    setFixedSize(460, 230);
}

// The label belongs to Parent, so the returned pointer needs no deletion. Name becomes the object
// name by which the label can be found.
QLabel *TAboutForm::AddLink(const QString &Name, const QString &Text, QWidget *Parent,
                            const std::function<void()> &Action)
{
    auto *L = new TLinkLabel(Text, Action, Parent);
    L->setObjectName(Name);
    return L;
}

void TAboutForm::showEvent(QShowEvent *Event)
{
    // FActivated makes the lookups happen at the first showing only; later showings keep the
    // texts.
    if (!FActivated) {
        FActivated = true;
        // Template is taken by value because replace changes the string in place, and FTemplates
        // must stay as it is. "Version %s" with the value 2.0 gives "Version 2.0".
        auto Fill = [](QString Template, const QString &Value) {
            return Template.replace(QLatin1String("%s"), Value);
        };
        FTitle->setText(Fill(FTemplates[0], GetMessage(QStringLiteral("CONST_APP_TITLE"))));
        // Year and maker are joined by a blank into one value, since the template has a single
        // placeholder.
        FCopy->setText(Fill(FTemplates[3], ProductReleaseYear() + QLatin1Char(' ') + ProductMaker()));
        FVersion->setText(Fill(FTemplates[1], ProgramVersionText(1)));
    }
    QDialog::showEvent(Event);
}
