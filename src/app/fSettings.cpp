/*
 * Builds the Settings dialog and its colour buttons, and turns the controls' states into the
 * values the program asks for. The controls themselves hold the settings: getters read them
 * directly, RestoreSettings fills them from the store, and each non-spontaneous hide writes them
 * back. The backup folder is also kept in FDirs, which belongs to the caller and must outlive the
 * form, so code that changes the folder has to keep the edit field and FDirs in step. Changes take
 * effect through signals while the dialog is still open, so OK merely closes it.
 */
#include "fSettings.h"

#include "wResultsView.h"

#include "plSettingsStore.h"
#include "utsCommonFuncs.h"
#include "utsMessages.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// "clMoneyGreen" -> "Money Green"
QString PaletteText(const char *Name)
{
    const QString Plain = QLatin1String(Name).mid(2);
    QString Text;
    for (qsizetype I = 0; I < Plain.size(); ++I) {
        // The I > 0 test keeps the first capital from getting a space: "MoneyGreen" gets its only
        // one before the G at index 5.
        if (I > 0 && Plain[I].isUpper())
            Text += QLatin1Char(' ');
        Text += Plain[I];
    }
    return Text;
}

// An invalid colour gives a transparent swatch with just the grey border, so the icon keeps its
// size.
QIcon Swatch(const QColor &Color, const QSize &Size)
{
    QPixmap Pixmap(Size);
    Pixmap.fill(Color.isValid() ? Color : QColor(Qt::transparent));
    QPainter Painter(&Pixmap);
    Painter.setPen(QColor(Qt::darkGray));
    // With a one-pixel pen drawRect covers one pixel more than the given width and height, hence
    // the - 1: a 40 x 14 swatch draws (0, 0, 39, 13) and the right and bottom edges stay inside
    // the pixmap.
    Painter.drawRect(0, 0, Size.width() - 1, Size.height() - 1);
    return QIcon(Pixmap);
}

QWidget *SectionHeader(const QString &Text, QWidget *Parent)
{
    auto *Header = new QWidget(Parent);
    auto *Layout = new QVBoxLayout(Header);
    Layout->setContentsMargins(0, 6, 0, 0);
    Layout->setSpacing(2);
    auto *Label = new QLabel(Text, Header);
    QFont Font = Label->font();
    Font.setBold(true);
    Label->setFont(Font);
    auto *Line = new QFrame(Header);
    Line->setFrameShape(QFrame::HLine);
    Line->setFrameShadow(QFrame::Sunken);
    Layout->addWidget(Label);
    Layout->addWidget(Line);
    return Header;
}

// Parent owns the button and, for radio buttons, also decides the grouping: Qt makes those with
// the same parent exclusive. Checked is set before the caller can connect anything, so it triggers
// no slot; it holds until RestoreSettings finds a stored value.
template <typename TButton>
TButton *Option(QWidget *Parent, const char *Name, const char *Caption, const char *Hint,
                bool Checked)
{
    auto *Button = new TButton(QString::fromUtf8(Caption), Parent);
    Button->setObjectName(QLatin1String(Name));
    Button->setToolTip(QString::fromUtf8(Hint));
    Button->setChecked(Checked);
    return Button;
}

// The colour is set before BuildPage connects ColorChanged, so the starting colours are not
// reported as a change.
TColorButton *ColorOption(QWidget *Parent, const char *Name, const QColor &Color)
{
    auto *Button = new TColorButton(Parent);
    Button->setObjectName(QLatin1String(Name));
    Button->SetColor(Color);
    return Button;
}

} // namespace

// Runs on a worker thread when called from ApplyStartupBackupDir, so it must work on the text
// alone and touch no widget. Text that is empty or does not name an existing folder gives two
// empty entries; otherwise both entries get the same folder.
TDestinationDirs StartupDestinationDirs(const QString &BackupDirText)
{
    QString Dir = AddPathDelimiter(BackupDirText);
    if (Dir.isEmpty() || !QFileInfo(Dir).isDir())
        Dir.clear();
    return {Dir, Dir};
}

// ---- TColorButton

TColorButton::TColorButton(QWidget *Parent)
    : QToolButton(Parent)
{
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(40, 14));
    auto *Menu = new QMenu(this);
    for (const TStandardColor &Entry : StandardColors()) {
        // A local per entry, captured by value below, because the action fires long after the loop
        // has ended.
        const QColor Color = NumberToColor(Entry.Number);
        QAction *Action = Menu->addAction(Swatch(Color, QSize(24, 12)), PaletteText(Entry.Name));
        connect(Action, &QAction::triggered, this, [this, Color] { SetColor(Color); });
    }
    Menu->addSeparator();
    connect(Menu->addAction(tr("&Other...")), &QAction::triggered, this, &TColorButton::PickOther);
    setMenu(Menu);
    SetColor(Qt::black);
}

void TColorButton::SetColor(const QColor &Color)
{
    // Invalid and unchanged colours stop here, so ColorChanged is emitted for real changes only.
    if (!Color.isValid() || Color == FColor)
        return;
    FColor = Color;
    UpdateSwatch();
    emit ColorChanged(Color);
}

// Changes what the swatch shows, not the chosen colour, and emits nothing. That matters because
// UpdateColorSwatches calls it in answer to ColorChanged: a signal from here would start the round
// again. An invalid colour ends the automatic display.
void TColorButton::ShowAutomatic(const QColor &Shown)
{
    FAutomatic = Shown;
    UpdateSwatch();
}

void TColorButton::UpdateSwatch()
{
    setIcon(Swatch(ShownColor(), iconSize()));
    setToolTip(FAutomatic.isValid() ? tr("Automatic: the colour of the current theme") : QString());
}

void TColorButton::PickOther()
{
    // The dialog opens on the chosen colour FColor, even while the swatch shows a theme colour.
    // FPicker, when set, takes the dialog's place.
    const QColor Chosen = FPicker ? FPicker(FColor) : QColorDialog::getColor(FColor, this);
    SetColor(Chosen); // an invalid colour (cancelled) changes nothing
}

// ---- TSettingsForm

TSettingsForm::TSettingsForm(SettingsStore &Store, TDestinationDirs &Dirs, QWidget *Parent)
    : QDialog(Parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      FStore(Store),
      FDirs(Dirs),
      FStorage(Store, QStringLiteral("Settings"), this, SettingsStoredProperties)
{
    setObjectName(QStringLiteral("SettingsForm"));
    setWindowTitle(tr("Settings"));

    auto *Scroll = new QScrollArea(this);
    Scroll->setWidgetResizable(true);
    Scroll->setFrameShape(QFrame::NoFrame);
    Scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QWidget *Page = BuildPage();
    // The scroll area takes ownership of the page, which BuildPage returns without a parent.
    Scroll->setWidget(Page);
    FScrollViewport = Scroll->viewport();
    // A scroll area gets its wheel events through the viewport, so the filter has to sit there and
    // not on the scroll area itself.
    FScrollViewport->installEventFilter(this);

    auto *Ok = new QPushButton(tr("&OK"), this);
    Ok->setDefault(true);
    // accept() hides the dialog, and hideEvent then does the saving.
    connect(Ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *Buttons = new QHBoxLayout;
    Buttons->addStretch();
    Buttons->addWidget(Ok);
    auto *Layout = new QVBoxLayout(this);
    Layout->addWidget(Scroll);
    Layout->addLayout(Buttons);
    // Wide enough for the page (only vertical scrolling), as tall as it needs within reason.
    const int ScrollBarWidth = Scroll->verticalScrollBar()->sizeHint().width();
    // The horizontal bar is switched off, so anything beyond the width would be out of reach; the
    // minimum leaves room for the page and the vertical bar beside it.
    Scroll->setMinimumWidth(Page->sizeHint().width() + ScrollBarWidth);
    // For example, a page of 400 and a button of 30 give 470, while a page of 700 would give 770
    // and is cut to 560, where the vertical bar takes over.
    resize(sizeHint().width(), qMin(Page->sizeHint().height() + Ok->sizeHint().height() + 40, 560));
}

// Creates every control of the dialog and returns the page without a parent, so the caller must
// hand it to an owner. Signals of the colour buttons are connected last, when all the widgets
// their slots use exist.
QWidget *TSettingsForm::BuildPage()
{
    auto *Page = new QWidget;
    auto *Layout = new QVBoxLayout(Page);

    Layout->addWidget(SectionHeader(tr("Program Settings"), Page));
    FAutoUpdate = Option<QCheckBox>(
        Page, "OPT_CheckBox_AutoUpdate", "Check for Updates on Application Start (recommended)",
        "Check this Option to automatically search for <b>Updates</b> on start. ", true);
    Layout->addWidget(FAutoUpdate);

    Layout->addWidget(SectionHeader(tr("Deletion Options"), Page));
    // This and the four other deletion modes must keep Page as their common parent: that alone
    // makes them exclusive, and DeleteMode and SetDeleteMode rely on it.
    FMoveToBin = Option<QRadioButton>(
        Page, "OPT_RadioButton_MoveToBin", "Move deleted files to Trash (recommended)",
        "Deleted Files will be sent to your Trash upon deletion", true);
    FPermaDel = Option<QRadioButton>(Page, "OPT_RadioButton_PermaDel", "Delete files permanently",
                                     "Deleted Files will be permanently removed from your disk",
                                     false);
    FMoveToVault = Option<QRadioButton>(Page, "OPT_RadioButton_MoveToVault",
                                        "Backup deleted files to:",
                                        "Deleted Files will be moved to a specified directory",
                                        false);
    Layout->addWidget(FMoveToBin);
    Layout->addWidget(FPermaDel);
    Layout->addWidget(FMoveToVault);

    FVaultDir = new QLineEdit(Page);
    FVaultDir->setObjectName(QStringLiteral("OPT_Edit_VaultDir"));
    // textEdited fires for typing but not for setText, so filling the field from code does not
    // pass through BackupDirEdited.
    connect(FVaultDir, &QLineEdit::textEdited, this, &TSettingsForm::BackupDirEdited);
    auto *Browse = new QToolButton(Page);
    Browse->setObjectName(QStringLiteral("OPT_Button_VaultDir"));
    Browse->setText(QStringLiteral("..."));
    Browse->setToolTip(tr("Select backup directory"));
    connect(Browse, &QToolButton::clicked, this, &TSettingsForm::SelectBackupDir);
    auto *VaultRow = new QHBoxLayout;
    VaultRow->setContentsMargins(22, 0, 0, 0);
    VaultRow->addWidget(FVaultDir);
    VaultRow->addWidget(Browse);
    Layout->addLayout(VaultRow);
    FReplaceReflink = Option<QRadioButton>(
        Page, "OPT_RadioButton_ReplaceReflink", "Replace duplicates with reflinks (copy-on-write clones)",
        "Every path stays: each deleted file becomes a clone of a copy that stays and shares its space on disk "
        "(file systems with clones only, such as Btrfs and XFS)",
        false);
    FReplaceHardLink = Option<QRadioButton>(
        Page, "OPT_RadioButton_ReplaceHardLink", "Replace duplicates with hard links",
        "Every path stays, but the paths will share one file: a change to one changes all", false);
    Layout->addWidget(FReplaceReflink);
    Layout->addWidget(FReplaceHardLink);

    FProtectLast = Option<QCheckBox>(
        Page, "OPT_HTMLCheckBox_ProtectLastFileInGroup",
        "Prevent deletion of last file in any group of duplicates (recommended)",
        "If this is checked it will not be possible to delete all instances of a file by "
        "mistake or accident.",
        true);
    FKeepFilePath = Option<QCheckBox>(
        Page, "OPT_KeepFilePathWhenMoving", "Preserve file paths when copying / moving files",
        "When moving/copying files, paths will be recreated in the destination location.", true);
    FConfirmDeletion = Option<QCheckBox>(
        Page, "OPT_CheckBox_Confirm_Deletion",
        "Display a confirmation dialog before proceeding with file deletion",
        "Anytime you delete files you will be asked to confirm the action (safety)", true);
    Layout->addWidget(FProtectLast);
    Layout->addWidget(FKeepFilePath);
    Layout->addWidget(FConfirmDeletion);
    // toggled also fires when code changes the box, so a restored value that differs from the
    // default is reported as well.
    connect(FKeepFilePath, &QCheckBox::toggled, this, &TSettingsForm::KeepFilePathChanged);

    Layout->addWidget(SectionHeader(tr("Customize Result View"), Page));
    Layout->addWidget(new QLabel(tr("Customize result view colors"), Page));
    const TResultsView::TRowColors Factory = TResultsView::FactoryColors();
    FColorGroup = ColorOption(Page, "OPT_Color_Group", Factory.GroupText);
    FColorBGGroup = ColorOption(Page, "OPT_ColorBG_Group", Factory.GroupBackground);
    FColorFile = ColorOption(Page, "OPT_Color_File", Factory.FileText);
    FColorBGFile = ColorOption(Page, "OPT_ColorBG_File", Factory.FileBackground);
    auto *Colors = new QGridLayout;
    Colors->setContentsMargins(22, 0, 0, 0);
    Colors->addWidget(new QLabel(tr("Text Color"), Page), 0, 1, Qt::AlignHCenter);
    Colors->addWidget(new QLabel(tr("Background"), Page), 0, 2, Qt::AlignHCenter);
    Colors->addWidget(new QLabel(tr("Group Info:"), Page), 1, 0);
    Colors->addWidget(FColorGroup, 1, 1);
    Colors->addWidget(FColorBGGroup, 1, 2);
    Colors->addWidget(new QLabel(tr("Duplicate Files:"), Page), 2, 0);
    Colors->addWidget(FColorFile, 2, 1);
    Colors->addWidget(FColorBGFile, 2, 2);
    // The empty fourth column takes the spare width, which keeps the labels and buttons together
    // on the left.
    Colors->setColumnStretch(3, 1);
    Layout->addLayout(Colors);
    FAutomaticColors = new QLabel(tr("The colours follow the desktop's light or dark theme until you choose others."),
                                  Page);
    FAutomaticColors->setObjectName(QStringLiteral("LabelAutomaticColors"));
    // The link target is a mere placeholder: the handler below ignores it, and a QLabel opens no
    // links by itself unless told to.
    FThemeColors = new QLabel(QStringLiteral("<a href=\"theme\">") + tr("Use the colours of the desktop's theme again")
                                  + QStringLiteral("</a>"),
                              Page);
    FThemeColors->setObjectName(QStringLiteral("LabelThemeColors"));
    FThemeColors->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    for (QLabel *Label : {FAutomaticColors, FThemeColors}) {
        Label->setWordWrap(true);
        Label->setContentsMargins(22, 0, 0, 0);
        Layout->addWidget(Label);
    }
    // Factory is captured by value since it is local to this method. Only buttons whose colour
    // differs emit ColorChanged, so one click can cause up to four updates; the display turns
    // automatic when the last differing button is back.
    connect(FThemeColors, &QLabel::linkActivated, this, [this, Factory] {
        FColorGroup->SetColor(Factory.GroupText);
        FColorBGGroup->SetColor(Factory.GroupBackground);
        FColorFile->SetColor(Factory.FileText);
        FColorBGFile->SetColor(Factory.FileBackground);
    });
    for (TColorButton *Button : {FColorGroup, FColorBGGroup, FColorFile, FColorBGFile}) {
        // Qt calls slots in the order of connection, so ColorsChanged goes out before the swatches
        // are brought up to date.
        connect(Button, &TColorButton::ColorChanged, this, &TSettingsForm::ColorsChanged);
        connect(Button, &TColorButton::ColorChanged, this, &TSettingsForm::UpdateColorSwatches);
    }
    // No colour has changed yet, so this first call is needed to choose between the two labels and
    // to put the theme's colours on the swatches.
    UpdateColorSwatches();
    Layout->addStretch();

    // Kept and stored, never shown.
    Option<QCheckBox>(Page, "OPT_CheckBox_DisableScreensaver",
                      "Disable screensaver during search.", "", true)
        ->hide();
    // No member points to these hidden boxes; Page owns them, and they are told apart by object
    // name.
    Option<QCheckBox>(Page, "OPT_CheckBox_MinimizeOnSearch", "Minimize on search.", "", false)
        ->hide();
    Option<QCheckBox>(Page, "OPT_CheckBox_BringToFront", "Bring to front when search is done.",
                      "", true)
        ->hide();
    return Page;
}

// Reads the mode from the store without touching the controls. No value means that nothing usable
// is stored and the caller should leave the mode alone; dmRecycle can also mean that the stored
// flags contradict each other.
std::optional<TDeleteMode> StoredDeleteMode(const SettingsStore &Store)
{
    const QString Section = QStringLiteral("Settings");
    const auto Version = Store.ReadInteger(Section, QStringLiteral("FormVersion"));
    // A negative version counts as nothing stored, while a missing version does not stop the
    // reading.
    if (Version && *Version < 0)
        return std::nullopt;
    int Present = 0, Selected = 0;
    TDeleteMode Mode = dmRecycle;
    for (int M = 0; M < DeleteModeCount; ++M) {
        // M indexes the control names and is cast to TDeleteMode below, so the order of
        // DeleteModeControls must match the enumeration.
        const auto Value = Store.ReadInteger(Section, QLatin1String(DeleteModeControls[M]) + QStringLiteral("_Checked"));
        if (!Value)
            continue;
        ++Present;
        if (*Value != 0) {
            ++Selected;
            Mode = TDeleteMode(M);
        }
    }
    if (Present == 0)
        return std::nullopt;
    // With flags 0, 1, 0, 0, 0 the mode is the one numbered 1. With 0, 1, 0, 0, 1 Selected is 2,
    // and with all zero it is 0; both give dmRecycle, the mode that keeps files recoverable in the
    // Trash.
    return Selected == 1 ? Mode : dmRecycle;
}

void TSettingsForm::RestoreSettings()
{
    // Must come first: it sets the radio buttons too and would overwrite the mode chosen below.
    FStorage.Restore();
    // Restoring the radio buttons one by one lets the last stored one win; values that
    // select no mode this program knows, or several, give the default instead.
    if (const std::optional<TDeleteMode> Mode = StoredDeleteMode(FStore))
        SetDeleteMode(*Mode);
}

bool TSettingsForm::SaveSettings()
{
    return FStorage.Save();
}

// Reads the edit field, so the stored text has to be restored before this is called.
void TSettingsForm::ApplyStartupBackupDir()
{
    // Asked on a worker: a backup folder on a share that does not answer must not hold the
    // window at start. Until the answer comes there is no backup folder, as when it is not
    // there; a folder chosen meanwhile stays.
    const QString Text = FVaultDir->text();
    // Cleared before the check starts, because the answer below takes empty entries as the sign
    // that no folder has been chosen meanwhile.
    FDirs = {};
    // The worker gets its own copy of the text; the second function receives the result and is the
    // one that touches the form.
    FStartupCheck.Run<TDestinationDirs>([Text] { return StartupDestinationDirs(Text); },
                                        [this](TDestinationDirs Dirs) {
                                            // Both entries are tested because they are set
                                            // separately: typing fills just BackupDir, while the
                                            // folder picker fills both.
                                            if (FDirs.BackupDir.isEmpty() && FDirs.LastDestDir.isEmpty())
                                                FDirs = Dirs;
                                        });
}

// Follows every keystroke. LastDestDir stays as it is, so the folder picker keeps starting at the
// last folder picked and not at a half-typed path.
void TSettingsForm::BackupDirEdited(const QString &Text)
{
    FDirs.BackupDir = AddPathDelimiter(Text);
    emit BackupDirChanged(FDirs.BackupDir);
}

// Starts at LastDestDir. An empty answer means the user cancelled, and then the field, FDirs and
// the listeners are left alone.
void TSettingsForm::SelectBackupDir()
{
    const QString Title = GetMessage(QStringLiteral("CONST_Sel_Dir"));
    const QString Dir = FFolderPicker
        ? FFolderPicker(Title, FDirs.LastDestDir, true)
        : QFileDialog::getExistingDirectory(this, Title, FDirs.LastDestDir);
    if (Dir.isEmpty())
        return;
    // setText does not emit textEdited, so FDirs and the signal have to be handled here as well.
    FVaultDir->setText(Dir);
    FDirs.BackupDir = AddPathDelimiter(Dir);
    FDirs.LastDestDir = Dir;
    emit BackupDirChanged(FDirs.BackupDir);
}

// A spontaneous hide comes from the window system, for example when the window is minimised; the
// dialog is not being closed then, and nothing is saved.
void TSettingsForm::hideEvent(QHideEvent *Event)
{
    // Every way of closing (OK, Escape, the close button, hide()) ends here.
    if (!Event->spontaneous())
        SaveSettings();
    QDialog::hideEvent(Event);
}

bool TSettingsForm::eventFilter(QObject *Watched, QEvent *Event)
{
    // One line per notch of the wheel.
    if (Watched == FScrollViewport && Event->type() == QEvent::Wheel) {
        // The viewport is a direct child of its scroll area, which is what makes this cast valid.
        auto *Scroll = static_cast<QScrollArea *>(FScrollViewport->parentWidget());
        // One notch is 120 units, but touchpads and fine wheels send less at a time, so the parts
        // are summed until they make a line. Three events of 50 give 0, 0 and then 1 line with 30
        // left over. Division and remainder both round towards zero, so -150 gives -1 line and
        // leaves -30.
        FWheelDelta += static_cast<QWheelEvent *>(Event)->angleDelta().y();
        const int Lines = FWheelDelta / 120;
        FWheelDelta %= 120;
        QScrollBar *Bar = Scroll->verticalScrollBar();
        // A positive delta means scrolling up, hence the minus; setValue keeps the result within
        // the bar's range.
        Bar->setValue(Bar->value() - Lines * Bar->singleStep());
        // Consumes the event, or the scroll area would add its own scrolling to this.
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

// The Trash button is not asked: dmRecycle is the answer whenever none of the other four is
// checked.
TDeleteMode TSettingsForm::DeleteMode() const
{
    if (FPermaDel->isChecked())
        return dmPermanent;
    if (FMoveToVault->isChecked())
        return dmBackup;
    if (FReplaceReflink->isChecked())
        return dmReflink;
    if (FReplaceHardLink->isChecked())
        return dmHardLink;
    return dmRecycle;
}

// Checking one button unchecks the others through their exclusive group, so none has to be cleared
// here.
void TSettingsForm::SetDeleteMode(TDeleteMode Mode)
{
    switch (Mode) {
    case dmRecycle: FMoveToBin->setChecked(true); break;
    case dmPermanent: FPermaDel->setChecked(true); break;
    case dmBackup: FMoveToVault->setChecked(true); break;
    case dmReflink: FReplaceReflink->setChecked(true); break;
    case dmHardLink: FReplaceHardLink->setChecked(true); break;
    }
}

bool TSettingsForm::ProtectLastFile() const { return FProtectLast->isChecked(); }
void TSettingsForm::SetProtectLastFile(bool Protect) { FProtectLast->setChecked(Protect); }
bool TSettingsForm::KeepFilePath() const { return FKeepFilePath->isChecked(); }
bool TSettingsForm::ConfirmDeletion() const { return FConfirmDeletion->isChecked(); }
void TSettingsForm::SetConfirmDeletion(bool Confirm) { FConfirmDeletion->setChecked(Confirm); }
// Changes the field alone: FDirs stays as it was and BackupDirChanged is not emitted.
void TSettingsForm::SetBackupDirText(const QString &Folder) { FVaultDir->setText(Folder); }

// Takes the text from the radio buttons, so the wording cannot drift from what the dialog shows.
// The switch has no default, which lets compilers warn when a new mode is not handled.
QString TSettingsForm::DeleteModeCaption(TDeleteMode Mode) const
{
    switch (Mode) {
    case dmPermanent: return FPermaDel->text();
    case dmBackup: return FMoveToVault->text();
    case dmReflink: return FReplaceReflink->text();
    case dmHardLink: return FReplaceHardLink->text();
    case dmRecycle: break;
    }
    return FMoveToBin->text();
}

bool TSettingsForm::AutoUpdate() const { return FAutoUpdate->isChecked(); }
QString TSettingsForm::BackupDirText() const { return FVaultDir->text(); }
// Whether the colours are automatic is not stored but worked out from the four chosen colours.
// While they are the factory set, the swatches show the theme's colours; once one differs, all
// four buttons show their own. Picking the factory colours by hand therefore also returns to the
// theme.
void TSettingsForm::UpdateColorSwatches()
{
    const bool Automatic = TResultsView::AreFactoryColors(GroupTextColor(), GroupBackgroundColor(), FileTextColor(),
                                                          FileBackgroundColor());
    const TResultsView::TRowColors Theme = TResultsView::PaletteRowColors(palette());
    FColorGroup->ShowAutomatic(Automatic ? Theme.GroupText : QColor());
    FColorBGGroup->ShowAutomatic(Automatic ? Theme.GroupBackground : QColor());
    FColorFile->ShowAutomatic(Automatic ? Theme.FileText : QColor());
    FColorBGFile->ShowAutomatic(Automatic ? Theme.FileBackground : QColor());
    FAutomaticColors->setVisible(Automatic);
    FThemeColors->setVisible(!Automatic);
}

void TSettingsForm::changeEvent(QEvent *Event)
{
    QDialog::changeEvent(Event);
    // A palette change can arrive before BuildPage has made the labels; the pointer test skips it
    // then. Later ones must refresh the swatches, since the theme colours shown there come from
    // the palette.
    if (Event->type() == QEvent::PaletteChange && FAutomaticColors)
        UpdateColorSwatches();
}

QColor TSettingsForm::GroupTextColor() const { return FColorGroup->Color(); }
QColor TSettingsForm::GroupBackgroundColor() const { return FColorBGGroup->Color(); }
QColor TSettingsForm::FileTextColor() const { return FColorFile->Color(); }
QColor TSettingsForm::FileBackgroundColor() const { return FColorBGFile->Color(); }
