#include "about/AboutText.h"

#include "about/UtilityVersions.h"
#include "core/MessageFlags.h"
#include "station/AppState.h"
#include "station/Forms.h"
#include "station/MessageBoxApi.h"
#include "core/Settings.h"
#include "station/Station.h"

#include <QUrlQuery>

#include <array>

namespace {

const QString kApp = QStringLiteral("Osvanti PV");
const QString kSection = QStringLiteral("Settings");

// The size must be kept in step with the list: too small does not compile, too large leaves null
// entries that come out as blank lines. An ampersand is doubled, as a label would take a single
// one for a shortcut mark.
constexpr std::array<const char *, 24> kDescription{{
    "This program runs a Performance Verification of any",
    "Tektronix TDS 400 or 400A series scope. All steps are at least",
    "acording to the Service Manual and some do more. ",
    "The PC must have a properly installed NI GPIB card or",
    "adapter and the scope must be connected to GPIB.",
    "",
    "Supported GPIB instruments to run the program",
    "in semi automated mode are:",
    "Tek SG5030 or R&&S SME03",
    "FLUKE 5100 series",
    "",
    "If any of the supported test instruments isn't available",
    "the user will be prompted for each setting.",
    "",
    "Minimum requirements are:",
    "DC Calibrator (PG506 or CG5xxx are no good)",
    "Levelled Sinewave generator at least matching the",
    "     BW of the scope under test",
    "Time Mark generator.",
    "",
    "Other features are:",
    "Generating result data files with PASS or FAIL",
    "Communicating with GPIB devices",
    "Osvanti Error Log Viewer",
}};

// "Version: ..., Date: ..." of a utility, from its "date - vversion" text.
QString utilityVersionLine(const QString &versionText)
{
    // The separator is four characters long, hence the + 4 below. "May 2020 - v1.2" has it at 8
    // and gives "Version: 1.2,   Date: May 2020". Text without it is shown whole as the version.
    const qsizetype dash = versionText.indexOf(QLatin1String(" - v"));
    if (dash < 0)
        return QStringLiteral("Version: ") + versionText;
    return QStringLiteral("Version: ") + versionText.mid(dash + 4) + QStringLiteral(",   Date: ")
           + versionText.left(dash);
}

} // namespace

QString ProgramTitle()
{
    return QStringLiteral("Osvanti Performance Verification");
}

QString AboutCaption()
{
    return QStringLiteral("About ") + ProgramTitle();
}

QString VersionDateText(const AppState &app)
{
    return QStringLiteral("Version: ") + app.AppVersion + QStringLiteral(",   Date: ") + app.ReleaseText;
}

QStringList DescriptionLines()
{
    // The doubled ampersands are left in; output that is not a label caption needs ShownCaption on
    // each line.
    QStringList lines;
    for (const char *line : kDescription)
        lines.append(QString::fromLatin1(line));
    return lines;
}

QString ShownCaption(const QString &caption)
{
    // The replacement works on a copy and does not rescan its result: "R&&S" becomes "R&S", "&&&"
    // becomes "&&", and a single "&" stays.
    return QString(caption).replace(QLatin1String("&&"), QLatin1String("&"));
}

QString AuthorCredit()
{
    return GetSetting(kApp, kSection, QStringLiteral("AuthorCredit"),
                      QStringLiteral("Written and maintained by the Osvanti PV project."));
}

QString AuthorEmail()
{
    return GetSetting(kApp, kSection, QStringLiteral("AuthorEmail"), QStringLiteral("pv@osvanti.example"));
}

QUrl MailtoUrl(const QString &address)
{
    // The address is a path and the subject a query item, each encoded as such, so no setting can add
    // recipients or headers of its own.
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // Decoded mode takes the text literally, so a "?cc=" in the setting comes out as "%3Fcc="
    // inside the path and starts no query.
    url.setPath(address.trimmed(), QUrl::DecodedMode);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), QStringLiteral("Osvanti PV"));
    url.setQuery(query);
    return url;
}

void OpenAuthorMail(Station &station)
{
    station.forms().openUrl(MailtoUrl(AuthorEmail()));
}

void ShowBaltrixAbout(Station &station)
{
    station.forms().showUtilityAbout(station, QStringLiteral("About embedded Baltrix"),
                                     utilityVersionLine(TerminalVersion()));
}

void ShowErrorLogAbout(Station &station)
{
    station.forms().showUtilityAbout(station, QStringLiteral("About embedded Error Log Viewer"),
                                     utilityVersionLine(VerErr()));
}

void UtilityEmailClicked(Station &station)
{
    ShowMessage(station, QStringLiteral("Use mail function on the About form of the main program instead."),
                MessageFlags::Information, QStringLiteral("Email"));
}
