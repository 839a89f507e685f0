#pragma once

#include "station/RunRecord.h"

#include <QString>
#include <QStringList>

// The options of the program's command line.
struct CommandLine
{
    enum class Bench
    {
        Simulated,
        Library,
        Prologix,
        Vxi11,
    };

    Bench bench = Bench::Simulated;
    QString benchArgument;   // profile, library name, adapter or gateway address
    int gpibBoard = 0;       // the library's board (GPIBn::INTFC)
    QStringList notes;       // what the command line took otherwise than it reads, said at start-up
    double speed = 0.0;      // 0: the front end's default
    bool console = false;
    bool answerYes = false;
    bool overwrite = false;  // with --yes, Yes also where it overwrites stored results
    QStringList run;         // menu commands to run in order
    QString serve;           // --serve: the simulated bench served (prologix:[HOST:]PORT, vxi11[:HOST])
    QString logName;         // --log: a log created at start-up without the dialog, with these fields
    QString logSerial;
    QString logOperator;
    QString logComments;
    // --customer, --customer-address, --received, --condition, --temperature, --humidity: what the
    // certificate states of the calibration; what is not given stays empty.
    CalibrationDetails details;
    QString referencesImport;  // --references-import: a CSV file merged into the register
    QString referencesExport;  // --references-export: the register written as CSV
    QString recordFile;      // --record: the run's result record as JSON
    QString junitFile;       // --junit: the run's JUnit XML report
    QString printer;         // the print queue (or "pdf:FILE") of the console's print dialog
    bool clearErrorLog = false;  // with --yes, the console clears the scope's error log after listing it
    bool help = false;
    bool version = false;
    QString error;           // a misuse of the options, for the user
    QStringList arguments;   // every argument as given (one holding "?" shows the about box)

    // The slowest and fastest simulated time --speed takes, as multiples of real time.
    static constexpr double kSlowestSpeed = 0.01;
    static constexpr double kFastestSpeed = 1e6;

    // The widest ambient conditions taken: a figure outside them is a typing error.
    static constexpr double kColdestTemperature = -50.0;
    static constexpr double kHottestTemperature = 80.0;

    static CommandLine parse(const QStringList &arguments, const QString &defaultBench);
    static QString usage();
    // The --version text: the command, the program's title and its version (major.minor.revision).
    static QString versionText();
};
