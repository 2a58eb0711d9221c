#include "fNoticeDialog.h"

#include "utsReadableColors.h"

#include "plShell.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Parts are hidden before they get a parent, never shown: showing a widget without a parent
// would open it as a window of its own.

// Texts come with CR LF line ends; a label wants plain line feeds.
QString DisplayText(const QString &Text)
{
    QString Result = Text;
    Result.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return Result;
}

QLabel *TextLabel(const QString &Name, const QString &Text)
{
    auto *Label = new QLabel(DisplayText(Text));
    Label->setObjectName(Name);
    Label->setTextFormat(Qt::PlainText);
    Label->setWordWrap(true);
    Label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (Text.isEmpty())
        Label->hide();
    return Label;
}

QIcon FooterIcon(const QStyle *Style, TNoticeIcon Icon)
{
    switch (Icon) {
    case niWarning:
        return Style->standardIcon(QStyle::SP_MessageBoxWarning);
    case niQuestion:
        return Style->standardIcon(QStyle::SP_MessageBoxQuestion);
    case niError:
        return Style->standardIcon(QStyle::SP_MessageBoxCritical);
    case niInformation:
        return Style->standardIcon(QStyle::SP_MessageBoxInformation);
    case niShield: {
        // Most styles outside Windows draw no shield; the warning sign says the same.
        const QIcon Shield = Style->standardIcon(QStyle::SP_VistaShield);
        return Shield.isNull() ? Style->standardIcon(QStyle::SP_MessageBoxWarning) : Shield;
    }
    case niNone:
        break;
    }
    return {};
}

} // namespace

// A notice has a title and a close box only: nothing to minimise or maximise.
TNoticeDialog::TNoticeDialog(const TNoticeRequest &Request, QWidget *Owner)
    : QDialog(Owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      FRequest(Request)
{
    setWindowTitle(FRequest.Title.trimmed().isEmpty() ? ProgramName() : FRequest.Title);
    setModal(true);

    auto *Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    Layout->setSizeConstraint(QLayout::SetFixedSize);
    Layout->addWidget(BuildBody());
    Layout->addWidget(BuildButtons());
    Layout->addWidget(BuildFooter());
}

QWidget *TNoticeDialog::BuildBody()
{
    auto *Body = new QWidget;
    Body->setObjectName(QStringLiteral("Body"));
    // A fixed width: long texts wrap, and expanding grows the dialog downwards only.
    Body->setFixedWidth(460);
    Body->setAutoFillBackground(true);
    Body->setPalette(HeaderPanelPalette(Body->palette()));

    auto *Instruction = TextLabel(QStringLiteral("Instruction"), FRequest.Instruction);
    QFont InstructionFont = Instruction->font();
    InstructionFont.setBold(true);
    InstructionFont.setPointSizeF(InstructionFont.pointSizeF() * 1.25);
    Instruction->setFont(InstructionFont);
    QPalette InstructionPalette = Instruction->palette();
    InstructionPalette.setColor(QPalette::WindowText, HeadingColor(InstructionPalette, QColor(0x00, 0x33, 0x99)));
    Instruction->setPalette(InstructionPalette);

    FExpandedLabel = TextLabel(QStringLiteral("ExpandedText"), FRequest.ExpandedText);
    FExpandedLabel->hide();

    auto *Layout = new QVBoxLayout(Body);
    Layout->setContentsMargins(16, 14, 16, 16);
    Layout->setSpacing(10);
    Layout->addWidget(Instruction);
    Layout->addWidget(TextLabel(QStringLiteral("Content"), FRequest.Content));
    Layout->addWidget(FExpandedLabel);
    return Body;
}

QWidget *TNoticeDialog::BuildButtons()
{
    auto *Area = new QWidget;
    auto *Layout = new QVBoxLayout(Area);
    Layout->setContentsMargins(12, 10, 12, 10);

    auto *Row = new QHBoxLayout;
    FToggle = new QToolButton;
    FToggle->setObjectName(QStringLiteral("ToggleButton"));
    FToggle->setAutoRaise(true);
    FToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FToggle->setArrowType(Qt::DownArrow);
    FToggle->setText(FRequest.CollapsedControlText);
    if (FRequest.ExpandedText.isEmpty())
        FToggle->hide();
    connect(FToggle, &QToolButton::clicked, this, &TNoticeDialog::ToggleExpanded);
    Row->addWidget(FToggle);
    Row->addStretch();

    // Custom buttons first, then the standard ones in a fixed order.
    for (int i = 0; i < FRequest.CustomButtons.size(); ++i)
        AddButton(nrCustom + i, FRequest.CustomButtons.at(i));
    const struct { TNoticeButton Flag; int Reply; const char *Caption; } Standard[] = {
        {nbOK, nrOK, "OK"},          {nbYes, nrYes, "&Yes"},        {nbNo, nrNo, "&No"},
        {nbRetry, nrRetry, "&Retry"}, {nbCancel, nrCancel, "Cancel"}, {nbClose, nrClose, "&Close"}};
    for (const auto &Entry : Standard)
        if (FRequest.Buttons.testFlag(Entry.Flag))
            AddButton(Entry.Reply, QLatin1String(Entry.Caption));
    // A notice without buttons would have no way to close: it gets OK.
    if (FButtons.isEmpty())
        AddButton(nrOK, QStringLiteral("OK"));
    for (QPushButton *Button : std::as_const(FButtons))
        Row->addWidget(Button);
    // Enter answers OK, else Yes: never a custom button such as "Open Folder".
    FDefault = Button(nrOK) ? Button(nrOK) : Button(nrYes) ? Button(nrYes) : FButtons.first();
    FDefault->setDefault(true);
    // The expander takes Space; Enter still goes to the default button.
    FToggle->installEventFilter(this);

    // Escape and the close box answer Cancel, else No, else the OK of a report; a notice
    // with only custom choices waits for one of them.
    for (int Reply : {nrCancel, nrNo, nrOK})
        if (Button(Reply)) {
            FEscapeReply = Reply;
            break;
        }
    if (FEscapeReply == nrNone && FButtons.size() == 1)
        FEscapeReply = FButtons.first()->property("reply").toInt();

    Layout->addLayout(Row);
    FVerification = new QCheckBox(FRequest.VerificationText);
    FVerification->setObjectName(QStringLiteral("Verification"));
    FVerification->setChecked(FRequest.VerificationChecked);
    if (FRequest.VerificationText.isEmpty())
        FVerification->hide();
    Layout->addWidget(FVerification);
    return Area;
}

QWidget *TNoticeDialog::BuildFooter()
{
    auto *Footer = new QWidget;
    Footer->setObjectName(QStringLiteral("Footer"));
    if (FRequest.FooterText.isEmpty())
        Footer->hide();

    auto *Line = new QFrame;
    Line->setFrameShape(QFrame::HLine);
    Line->setFrameShadow(QFrame::Sunken);

    auto *Icon = new QLabel;
    Icon->setObjectName(QStringLiteral("FooterIcon"));
    const QIcon FooterPicture = FooterIcon(style(), FRequest.FooterIcon);
    Icon->setPixmap(FooterPicture.pixmap(16, 16));
    if (FooterPicture.isNull())
        Icon->hide();
    Icon->setAlignment(Qt::AlignTop);

    auto *Row = new QHBoxLayout;
    Row->setContentsMargins(12, 8, 12, 10);
    Row->setSpacing(8);
    Row->addWidget(Icon);
    Row->addWidget(TextLabel(QStringLiteral("FooterText"), FRequest.FooterText), 1);

    auto *Layout = new QVBoxLayout(Footer);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    Layout->addWidget(Line);
    Layout->addLayout(Row);
    return Footer;
}

void TNoticeDialog::AddButton(int Reply, const QString &Caption)
{
    auto *Button = new QPushButton(Caption);
    Button->setObjectName(QStringLiteral("Button") + QString::number(Reply));
    Button->setProperty("reply", Reply);
    Button->setAutoDefault(false);
    connect(Button, &QPushButton::clicked, this, [this, Reply] { done(Reply); });
    FButtons.append(Button);
}

void TNoticeDialog::ToggleExpanded()
{
    FExpanded = !FExpanded;
    FExpandedLabel->setVisible(FExpanded);
    FToggle->setText(FExpanded ? FRequest.ExpandedControlText : FRequest.CollapsedControlText);
    FToggle->setArrowType(FExpanded ? Qt::UpArrow : Qt::DownArrow);
}

bool TNoticeDialog::VerificationChecked() const
{
    return FVerification->isChecked();
}

QPushButton *TNoticeDialog::Button(int Reply) const
{
    for (QPushButton *Candidate : FButtons)
        if (Candidate->property("reply").toInt() == Reply)
            return Candidate;
    return nullptr;
}

void TNoticeDialog::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // The dialog would focus the first control, the expander; the default button has it.
    FDefault->setFocus(Qt::ActiveWindowFocusReason);
}

bool TNoticeDialog::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == FToggle && Event->type() == QEvent::KeyPress) {
        const int Key = static_cast<QKeyEvent *>(Event)->key();
        if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
            FDefault->click();
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

void TNoticeDialog::reject()
{
    if (FEscapeReply != nrNone)
        done(FEscapeReply);
}

int TWidgetDialogs::ShowNotice(TNoticeRequest &Request)
{
    TNoticeDialog Dialog(Request, FOwner);
    const int Reply = Dialog.exec();
    Request.VerificationChecked = Dialog.VerificationChecked();
    return Reply;
}

namespace {

// A folder chosen in a QFileDialog, or no value when cancelled or not a local folder.
std::optional<QString> ChooseFolder(QWidget *Owner, const QString &Title,
                                    const QString &StartFolder, bool AllowNewFolder)
{
    QFileDialog Dialog(Owner, Title, StartFolder);
    Dialog.setFileMode(QFileDialog::Directory);
    QFileDialog::Options Options = QFileDialog::ShowDirsOnly;
    // Native folder dialogs always offer a new-folder button; only Qt's own one can withhold
    // it (read-only mode disables it, with renaming and deleting).
    if (!AllowNewFolder)
        Options |= QFileDialog::DontUseNativeDialog | QFileDialog::ReadOnly;
    Dialog.setOptions(Options);
    if (Dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QList<QUrl> Urls = Dialog.selectedUrls();
    if (Urls.isEmpty() || !Urls.first().isLocalFile())
        return std::nullopt;
    return QDir::cleanPath(Urls.first().toLocalFile());
}

} // namespace

QString TWidgetDialogs::BrowseForFolder(const QString &Title, const QString &StartFolder,
                                        bool AllowNewFolder)
{
    return ChooseFolder(FOwner, Title, StartFolder, AllowNewFolder).value_or(QString());
}

std::optional<QString> TWidgetDialogs::SelectDirectory(const QString &Title)
{
    return ChooseFolder(FOwner, Title, QString(), true);
}

namespace {

// A file chosen in a QFileDialog, or empty when cancelled or not a local file. Filter is
// "Description|*.ext|Description|*.ext...". A saved name ends in an offered type's extension.
QString ChooseFile(QWidget *Owner, QFileDialog::AcceptMode Mode, const QString &Title, const QString &StartFolder,
                   const QString &ProposedName, const QString &Filter)
{
    // Without a folder of its own the dialog starts in the user's documents, as file
    // dialogs of the desktop do, not in the program's working folder.
    QFileDialog Dialog(Owner, Title, StartFolder.isEmpty() ? DocumentsFolder() : StartFolder);
    Dialog.setAcceptMode(Mode);
    Dialog.setFileMode(Mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The program asks about overwriting itself.
    Dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList Parts = Filter.split(u'|');
    QStringList Filters;
    QList<QStringList> Patterns; // of each filter
    QStringList AllPatterns;
    for (qsizetype i = 0; i + 1 < Parts.size(); i += 2) {
        Filters << Parts[i] + QStringLiteral(" (") + Parts[i + 1] + u')';
        Patterns << Parts[i + 1].split(u';');
        AllPatterns << Patterns.last();
    }
    // The patterns of a filter the dialog names, the first one's when it names none.
    auto PatternsOf = [&](const QString &NameFilter) {
        return Patterns.value(std::max(qsizetype(0), Filters.indexOf(NameFilter)));
    };
    auto SuffixOf = [&](const QString &NameFilter) {
        const QString First = PatternsOf(NameFilter).value(0);
        return First.startsWith(QStringLiteral("*.")) ? First.mid(2) : QString();
    };
    if (!Filters.isEmpty()) {
        Dialog.setNameFilters(Filters);
        Dialog.setDefaultSuffix(SuffixOf(Filters[0]));
        QObject::connect(&Dialog, &QFileDialog::filterSelected, &Dialog,
                         [&](const QString &NameFilter) { Dialog.setDefaultSuffix(SuffixOf(NameFilter)); });
    }
    if (!ProposedName.isEmpty())
        Dialog.selectFile(ProposedName);
    if (Dialog.exec() != QDialog::Accepted)
        return QString();
    const QList<QUrl> Urls = Dialog.selectedUrls();
    if (Urls.isEmpty() || !Urls.first().isLocalFile())
        return QString();
    QString Path = QDir::cleanPath(Urls.first().toLocalFile());
    // The dialog adds the extension only to names without a dot, and names such as
    // "2024-03-07.14.05 - 12 Results" have one. A name typed with the extension of one of
    // the offered types keeps it: the user chose that type by typing it.
    const QString Suffix = SuffixOf(Dialog.selectedNameFilter());
    if (Mode == QFileDialog::AcceptSave && !Suffix.isEmpty() && !QDir::match(AllPatterns, QFileInfo(Path).fileName()))
        Path += u'.' + Suffix;
    return Path;
}

} // namespace

QString TWidgetDialogs::SaveFileName(const QString &Title, const QString &StartFolder, const QString &ProposedName,
                                     const QString &Filter)
{
    return ChooseFile(FOwner, QFileDialog::AcceptSave, Title, StartFolder, ProposedName, Filter);
}

QString TWidgetDialogs::OpenFileName(const QString &Title, const QString &StartFolder, const QString &ProposedName,
                                     const QString &Filter)
{
    return ChooseFile(FOwner, QFileDialog::AcceptOpen, Title, StartFolder, ProposedName, Filter);
}
