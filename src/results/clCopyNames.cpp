#include "clCopyNames.h"

#include <QHash>
#include <QRegularExpression>

namespace {

constexpr auto Options = QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;

// "copy" in the languages whose file managers name copies with a word; "kopi" also stands
// for the Scandinavian form.
#define COPY_WORDS "copy|kopie|copie|copia|cópia|kopia|kopio|kopi|kopya|копия|копія|másolat|コピー|副本"

// " copy", " copy 2", " - Copy", "_copy", "-copy3", " – копия", " - Kopie" at the end of a stem.
const QRegularExpression &TrailingWord()
{
    static const QRegularExpression Re(QStringLiteral("(?:\\s*[-–—_]\\s*|\\s+)(?:" COPY_WORDS ")(?:\\s*\\d{1,4})?$"),
                                       Options);
    return Re;
}

// " (kopia)", "(copy 2)".
const QRegularExpression &BracketWord()
{
    static const QRegularExpression Re(QStringLiteral("\\s*\\((?:" COPY_WORDS ")(?:\\s*\\d{1,4})?\\)$"), Options);
    return Re;
}

// " (1)", "(12)".
const QRegularExpression &BracketNumber()
{
    static const QRegularExpression Re(QStringLiteral("\\s*\\(\\d{1,4}\\)$"), Options);
    return Re;
}

// "Copy of ", "Copy (2) of ".
const QRegularExpression &CopyOfPrefix()
{
    static const QRegularExpression Re(QStringLiteral("^copy (?:\\(\\d{1,4}\\) )?of "), Options);
    return Re;
}

// Removes the match of Re from Text when something is left; true when it did.
bool Strip(QString &Text, const QRegularExpression &Re)
{
    const QRegularExpressionMatch Match = Re.match(Text);
    if (!Match.hasMatch() || Match.capturedLength() >= Text.size())
        return false;
    Text.remove(Match.capturedStart(), Match.capturedLength());
    return true;
}

// True when Stem, without trailing digits and blanks, ends in a copy word: only then can
// TrailingWord match, and most names are spared the expression.
bool EndsInCopyWord(const QString &Stem)
{
    static const QStringList Words = QStringLiteral(COPY_WORDS).split(u'|');
    qsizetype End = Stem.size();
    while (End > 0 && (Stem[End - 1].isDigit() || Stem[End - 1].isSpace()))
        --End;
    const QStringView Rest = QStringView(Stem).left(End);
    for (const QString &Word : Words)
        if (Rest.endsWith(Word, Qt::CaseInsensitive))
            return true;
    return false;
}

// Markers at the end of a stem (and the prefix at its start), as long as any is found.
void StripStem(QString &Stem, TCopyName &Result)
{
    for (;;) {
        const bool Bracket = Stem.endsWith(u')');
        if (Bracket && Strip(Stem, BracketNumber()))
            ++Result.Numbers;
        else if ((EndsInCopyWord(Stem) && Strip(Stem, TrailingWord())) || (Bracket && Strip(Stem, BracketWord()))
                 || (Stem.startsWith(QLatin1String("copy "), Qt::CaseInsensitive) && Strip(Stem, CopyOfPrefix())))
            ++Result.Words;
        else
            return;
    }
}

// Backup suffixes of the whole name: "~", ".bak", ".orig".
bool StripBackupSuffix(QString &Name)
{
    for (const QLatin1String Suffix : {QLatin1String("~"), QLatin1String(".bak"), QLatin1String(".orig")}) {
        if (Name.size() > Suffix.size() && Name.endsWith(Suffix, Qt::CaseInsensitive)) {
            Name.chop(Suffix.size());
            return true;
        }
    }
    return false;
}

// True when the text between From and To looks like an extension: 1 to Longest letters
// or digits ("v1.2 (3)" has none).
bool ExtensionLike(const QString &Name, qsizetype From, qsizetype To, qsizetype Longest)
{
    if (To <= From || To - From > Longest)
        return false;
    for (qsizetype I = From; I < To; ++I)
        if (!Name[I].isLetterOrNumber())
            return false;
    return true;
}

// Where the extension starts: the last dot, or the one before it for a short inner extension
// ("a (1).tar.gz"); -1 for none. A leading dot starts no extension.
qsizetype ExtensionStart(const QString &Name, bool Inner)
{
    const qsizetype Last = Name.lastIndexOf(u'.');
    if (Last <= 0 || !ExtensionLike(Name, Last + 1, Name.size(), 16))
        return -1;
    if (!Inner)
        return Last;
    const qsizetype Before = Name.lastIndexOf(u'.', Last - 1);
    return Before > 0 && ExtensionLike(Name, Before + 1, Last, 4) ? Before : -1;
}

} // namespace

TCopyName ParseCopyName(const QString &Name)
{
    TCopyName Result;
    QString Rest = Name;
    while (StripBackupSuffix(Rest))
        ++Result.Words;
    for (const bool Inner : {false, true}) {
        const qsizetype Dot = ExtensionStart(Rest, Inner);
        if (Inner && Dot < 0)
            break;
        QString Stem = Dot < 0 ? Rest : Rest.left(Dot);
        const QString Extension = Dot < 0 ? QString() : Rest.mid(Dot);
        TCopyName Found;
        StripStem(Stem, Found);
        if (Found.Words + Found.Numbers > 0 || Inner) {
            Result.Words += Found.Words;
            Result.Numbers += Found.Numbers;
            Rest = Stem + Extension;
            break;
        }
    }
    Result.Base = Rest;
    return Result;
}

std::vector<int> CopyNameRanks(const QStringList &Names)
{
    std::vector<TCopyName> Parsed;
    Parsed.reserve(size_t(Names.size()));
    // The fewest numbers among the names of each base.
    QHash<QString, int> Fewest;
    for (const QString &Name : Names) {
        Parsed.push_back(ParseCopyName(Name));
        const QString Key = Parsed.back().Base.toCaseFolded();
        const auto At = Fewest.constFind(Key);
        if (At == Fewest.constEnd() || *At > Parsed.back().Numbers)
            Fewest.insert(Key, Parsed.back().Numbers);
    }
    std::vector<int> Ranks;
    Ranks.reserve(Parsed.size());
    for (const TCopyName &P : Parsed) {
        const bool NumbersCount = P.Words > 0 || Fewest.value(P.Base.toCaseFolded()) < P.Numbers;
        Ranks.push_back(P.Words + (NumbersCount ? P.Numbers : 0));
    }
    return Ranks;
}
