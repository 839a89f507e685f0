#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>

// The fuzzing engine's entry points. Every target defines LLVMFuzzerTestOneInput; FuzzSupport.cpp
// defines LLVMFuzzerInitialize for all of them (Qt's application object, private settings and data
// folders), and FuzzReplay.cpp is the main of the replayers built with the ordinary compiler.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace Fuzz {

// One input holds several files or replies: they are separated by this byte (ASCII's record separator).
constexpr char kSeparator = '\x1e';

QByteArray bytes(const uint8_t *data, size_t size);

// The input's parts, at most count (the last one keeps any further separators).
QList<QByteArray> parts(const QByteArray &input, int count);

// A folder of this process's own for the files a target writes; it is removed when the process ends.
QString scratchFolder();

// Writes bytes to path, replacing what was there; aborts when it cannot (the target itself is broken).
void writeFile(const QString &path, const QByteArray &bytes);

// Moves the process into a network of its own, its loopback up, so a target may serve fixed ports (the
// portmapper's 111) without meeting the machine's services. As root, or where unprivileged user
// namespaces are allowed; false (said once on standard error) where neither is.
bool ownNetwork();

// Stops the process with a message: an input broke a rule the target checks.
[[noreturn]] void fail(const char *what);

} // namespace Fuzz
