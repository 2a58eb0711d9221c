// The helpers of utsCommonFuncs.h that reach the desktop (icons, documents folder, browser,
// windows), kept apart so that programs without a window link none of Qt Gui.
#include "utsCommonFuncs.h"

#include "plShell.h"

int ShellIconIndex(const QString &Path, unsigned Flags)
{
    Q_UNUSED(Flags);
    return FileTypeIconIndex(Path);
}

QIcon ShellIcon(int Index)
{
    return FileTypeIcon(Index);
}

QString PersonalFolder()
{
    return DocumentsFolder();
}

void OpenWebPage(const QString &Target)
{
    OpenWithDesktop(Target);
}

void ShowHelpWindow(const QString &Title, const QString &FileName)
{
    if (!RaiseWindowByTitle(Title))
        OpenWebPage(AppDirectory() + FileName);
}
