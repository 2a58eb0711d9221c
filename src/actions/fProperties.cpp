/*
 * Lays out the facts a TShellTarget already carries as a form of captions and values above a Close
 * button. The constructor builds everything once, and AddRow makes each value a label with an
 * object name of its own. Nothing is refreshed afterwards, so an open window keeps showing the
 * state it was given. ShowPropertiesForm creates the window on the heap and returns at once.
 */
#include "fProperties.h"

#include "plPathBytes.h"

#include "utsCommonFuncs.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// "rw-r--r--" for the owner, the group and the others.
QString PermissionText(QFileDevice::Permissions Permissions)
{
    // Bits and Letters run in parallel, so their order must match: index 5 pairs ExeGroup with the
    // third 'x'. Owner read and write plus group read gives "rw-r-----".
    const QFileDevice::Permission Bits[] = {
        QFileDevice::ReadOwner, QFileDevice::WriteOwner, QFileDevice::ExeOwner,
        QFileDevice::ReadGroup, QFileDevice::WriteGroup, QFileDevice::ExeGroup,
        QFileDevice::ReadOther, QFileDevice::WriteOther, QFileDevice::ExeOther};
    const QLatin1String Letters("rwxrwxrwx");
    QString Text;
    for (int i = 0; i < 9; ++i)
        Text += Permissions.testFlag(Bits[i]) ? QChar(Letters[i]) : QLatin1Char('-');
    return Text;
}

QString SizeText(qint64 Size)
{
    return FileSizeText(Size) % QStringLiteral(" (") % QLocale().toString(Size)
           % QStringLiteral(" bytes)");
}

} // namespace

TPropertiesForm::TPropertiesForm(const TShellTarget &Target, QWidget *Parent)
    : QDialog(Parent)
{
    setObjectName(QStringLiteral("PropertiesForm"));
    setWindowTitle(PathForDisplay(Target.Name) % QStringLiteral(" Properties"));

    auto *Form = new QFormLayout;
    Form->setLabelAlignment(Qt::AlignRight);
    AddRow(Form, QStringLiteral("Name:"), "LName", PathForDisplay(Target.Name));
    AddRow(Form, QStringLiteral("Folder:"), "LFolder", PathForDisplay(QDir::toNativeSeparators(Target.Folder)));
    // Without properties only the name, the folder and this status appear; the remaining fields of
    // Target are not read.
    if (!Target.HasProperties) {
        AddRow(Form, QStringLiteral("Status:"), "LStatus", QStringLiteral("The file no longer exists."));
    } else {
        AddRow(Form, QStringLiteral("Type:"), "LType", Target.Type);
        AddRow(Form, QStringLiteral("Size:"), "LSize", SizeText(Target.Size));
        AddRow(Form, QStringLiteral("Modified:"), "LModified",
               QLocale().toString(Target.Modified, QLocale::LongFormat));
        AddRow(Form, QStringLiteral("Owner:"), "LOwner", Target.Owner % QStringLiteral(" / ") % Target.Group);
        AddRow(Form, QStringLiteral("Permissions:"), "LPermissions", PermissionText(Target.Permissions));
    }

    auto *Buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    Buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("BClose"));
    // Close has the reject role in QDialogButtonBox, so its click arrives as rejected, not
    // accepted.
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *Layout = new QVBoxLayout(this);
    Layout->addLayout(Form);
    Layout->addSpacing(8);
    Layout->addWidget(Buttons);
    setMinimumWidth(360);
    adjustSize();
}

void TPropertiesForm::AddRow(QFormLayout *Form, const QString &Caption, const char *Name,
                             const QString &Text)
{
    auto *Value = new QLabel(Text, this);
    Value->setObjectName(QLatin1String(Name));
    // A file name may contain markup such as "<b>"; the label's default format could render it
    // instead of showing the characters.
    Value->setTextFormat(Qt::PlainText);
    Value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Form->addRow(Caption, Value);
}

void ShowPropertiesForm(const TShellTarget &Target, QWidget *Parent)
{
    auto *Form = new TPropertiesForm(Target, Parent);
    // QDialog::reject honours this attribute too, so the Close button and Escape also free the
    // form.
    Form->setAttribute(Qt::WA_DeleteOnClose);
    Form->show();
}
