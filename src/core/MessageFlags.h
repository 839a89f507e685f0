#pragma once

#include <QString>
#include <QStringList>

// The standard message-box flags word: button set in bits 0-3, icon group in bits 4-7, default button
// in bits 8-11. Console and scripted operators read it through this; the window's box decodes it itself.
namespace MessageFlags {

// What a box asks for: one button set, plus an icon, plus a default button other than the first.
constexpr int OkOnly = 0;
constexpr int OkCancel = 1;
constexpr int AbortRetryIgnore = 2;
constexpr int YesNoCancel = 3;
constexpr int YesNo = 4;
constexpr int RetryCancel = 5;

constexpr int Critical = 16;
constexpr int Question = 32;
constexpr int Exclamation = 48;
constexpr int Information = 64;

constexpr int DefaultButton2 = 256;
constexpr int DefaultButton3 = 512;

// What the person answered.
enum Result { OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

int buttonSet(int flags);
int iconGroup(int flags);
int defaultButton(int flags);

// Captions of the button set, left to right ("OK", "Cancel"...).
QStringList buttonCaptions(int buttonSet);

// The code of a caption ("Yes" -> 6); 0 for an unknown caption.
int resultOfCaption(const QString &caption);

// The title marker of an icon group ("  <Info>"); empty for none.
QString iconMarker(int iconGroup);

// The affirmative answer of a button set: OK, Yes, Retry or Abort.
int affirmative(int flags);

} // namespace MessageFlags
