#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

struct AppState;
class Station;

// What the about boxes say, for the window and the console alike.

// The application title used in captions and in the published version file.
QString ProgramTitle();
// "About " + the program title.
QString AboutCaption();
// "Version: " + AppVersion + ",   Date: " + the release month.
QString VersionDateText(const AppState &app);
// The description, line by line, as the label's caption holds it ("&&" shows one "&").
QStringList DescriptionLines();
// A label caption as shown: "&&" becomes "&".
QString ShownCaption(const QString &caption);

// The author's credit and e-mail address: settings of "Osvanti PV", with the project's own defaults.
QString AuthorCredit();
QString AuthorEmail();
// The "mailto:" address of the author with the subject "Osvanti PV".
QUrl MailtoUrl(const QString &address);
// Clicking the e-mail label of the main about box: the desktop's mail program opens a message.
void OpenAuthorMail(Station &station);

// The about boxes of the embedded utilities. The terminal and the error-log viewer call these.
void ShowBaltrixAbout(Station &station);
void ShowErrorLogAbout(Station &station);
// Clicking the e-mail label of a utility's about box: the note that mail goes from the main one.
void UtilityEmailClicked(Station &station);
