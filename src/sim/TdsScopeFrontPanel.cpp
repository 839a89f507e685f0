/*
 * Turns parsed front-panel commands into changes of m_settings, or into replies appended to the
 * list r. A handler returns true when it accepted the command and false when the key, suffix or
 * argument is refused. Queries are answered before the argument is looked at. Settings that alter
 * what is captured end in restartAcquisition(), while cursor, display and trigger level settings
 * do not, because they are read afresh when needed. Cursor readouts and saving take their data
 * from waveformOf(), so they work on live, frozen and reference waveforms alike.
 */
#include "sim/TdsScope.h"

#include "sim/TdsScopeTables.h"

#include <algorithm>
#include <cmath>

// The front-panel settings of the simulated oscilloscope as commands: channels, cursors, display,
// horizontal, trigger, and saving a waveform to a reference.

using namespace TdsTables;

// Queries return from inside their branch and refused arguments return false, so only an accepted
// setting reaches the restart at the end. Numbers out of range are clamped rather than refused.
bool TdsScope::cmdChannel(const Command &c, QByteArrayList &r)
{
    int index = 0;
    if (!channelIndex(c, 0, &index))
        return false;
    Channel &ch = m_settings.channels[index];
    const QByteArray name = "CH" + QByteArray::number(index + 1);
    const QByteArray &k = c.key;
    // The limits lie just under 0.1 and 1 so that a scale meant as 0.1 but slightly rounded down
    // still gets the wider range. A scale of 0.05 allows ±1, 0.1 allows ±10 and 1 allows ±100.
    auto offsetRange = [](double scale) { return scale < 0.0995 ? 1.0 : scale < 0.995 ? 10.0 : 100.0; };
    double n = 0;
    if (k == "CH") {
        if (!c.query)
            return false;
        r.append(compound(name, {
            {"SCAle", nr3(ch.scale)},
            {"POSition", nr3(ch.position)},
            {"OFFSet", nr3(ch.offset)},
            {"COUPling", form(kCouplings.at(static_cast<int>(ch.coupling)))},
            {"BANdwidth", form(ch.bandwidthLimit ? "TWEnty" : "FULl")},
            {"IMPedance", form(ch.fifty ? "FIFty" : "MEG")},
        }));
        return true;
    }
    // Both spellings address the same field; the reply header repeats the one that was asked for.
    if (k == "CH:SCA" || k == "CH:VOL") {
        if (c.query) {
            r.append(withHeader(name + (k == "CH:SCA" ? ":SCAle" : ":VOLts"), nr3(ch.scale)));
            return true;
        }
        // Zero and negative scales are refused here, since clamping would silently turn them into
        // the smallest scale.
        if (!number(c.argument, &n) || n <= 0)
            return false;
        ch.scale = std::clamp(n, 1e-3, ch.fifty ? 1.0 : 10.0);
        // A smaller scale can narrow the offset range, so the stored offset has to follow. With
        // offset 20 at scale 2, setting the scale to 0.2 lowers the range to 10 and the offset
        // becomes 10.
        const double range = offsetRange(ch.scale);
        ch.offset = std::clamp(ch.offset, -range, range);
    } else if (k == "CH:OFFS") {
        if (c.query) {
            r.append(withHeader(name + ":OFFSet", nr3(ch.offset)));
            return true;
        }
        if (!number(c.argument, &n))
            return false;
        // The range depends on the scale in force now, so the order of commands matters. Offset 5
        // sent at scale 0.05 is stored as 1, and raising the scale afterwards does not bring the 5
        // back.
        const double range = offsetRange(ch.scale);
        ch.offset = std::clamp(n, -range, range);
    } else if (k == "CH:POS") {
        if (c.query) {
            r.append(withHeader(name + ":POSition", nr3(ch.position)));
            return true;
        }
        if (!number(c.argument, &n))
            return false;
        ch.position = std::clamp(n, -5.0, 5.0);
    } else if (k == "CH:COUP") {
        if (c.query) {
            r.append(withHeader(name + ":COUPling", form(kCouplings.at(static_cast<int>(ch.coupling)))));
            return true;
        }
        const int coupling = choice(c.argument, kCouplings);
        if (coupling < 0)
            return false;
        // The index found by choice() is cast to the enum, and the queries index the table by the
        // enum, so kCouplings must keep the order of Coupling.
        ch.coupling = static_cast<Coupling>(coupling);
    } else if (k == "CH:BAN") {
        if (c.query) {
            r.append(withHeader(name + ":BANdwidth", form(ch.bandwidthLimit ? "TWEnty" : "FULl")));
            return true;
        }
        const int limit = choice(c.argument, {"FULl", "TWEnty"});
        if (limit < 0)
            return false;
        ch.bandwidthLimit = limit == 1;
    } else if (k == "CH:IMP") {
        if (c.query) {
            r.append(withHeader(name + ":IMPedance", form(ch.fifty ? "FIFty" : "MEG")));
            return true;
        }
        const int impedance = choice(c.argument, {"MEG", "FIFty"});
        if (impedance < 0)
            return false;
        ch.fifty = impedance == 1;
        // Choosing FIFty pulls a scale above 1 down to 1; choosing MEG leaves the scale alone, as
        // it is at most 10 already. The offset needs no new clamp, because scales of 1 and above
        // share the ±100 range.
        ch.scale = std::min(ch.scale, ch.fifty ? 1.0 : 10.0);
    } else {
        return false;
    }
    restartAcquisition();
    return true;
}

// After the function command, the three cursor families share one set of branches. The family part
// of the key selects the storage, the rest of the key selects the operation.
bool TdsScope::cmdCursor(const Command &c, QByteArrayList &r)
{
    Settings &s = m_settings;
    const QByteArray &k = c.key;
    double n = 0;
    if (k == "CURS:FUNC") {
        if (c.query) {
            r.append(withHeader("CURSor:FUNCtion", form(kCursorFunctions.at(static_cast<int>(s.cursorFunction)))));
            return true;
        }
        const int function = choice(c.argument, kCursorFunctions);
        if (function < 0)
            return false;
        s.cursorFunction = static_cast<CursorFunction>(function);
        return true;
    }
    // For "CURS:VBA:DELT", mid(5, 3) gives "VBA" and mid(9) below gives "DELT". Whatever is
    // neither VBA nor PAI is handled as HBA.
    const QByteArray family = k.mid(5, 3);   // VBA, PAI or HBA
    const QByteArray familyPath = family == "VBA" ? "CURSor:VBArs" : family == "PAI" ? "CURSor:PAIred" : "CURSor:HBArs";
    // This and the selection below are references, so assigning to them writes straight into the
    // settings.
    std::array<double, 2> &positions = family == "VBA" ? s.vbars : family == "PAI" ? s.paired : s.hbars;
    int &select = family == "VBA" ? s.vbarSelect : family == "PAI" ? s.pairedSelect : s.hbarSelect;
    const QByteArray item = k.mid(9);
    if (item == "POSITION") {
        // Suffixes are counted by keyword from zero, so suffix(2) is the number on the third
        // keyword. It is 1 or 2 and must be checked before it is used as an index.
        const int which = c.suffix(2);
        if (which < 1 || which > 2)
            return false;
        if (c.query) {
            r.append(withHeader(familyPath + ":POSITION" + nr1(which), nr3(positions[which - 1])));
            return true;
        }
        if (!number(c.argument, &n))
            return false;
        // The position is stored without clamping; a cursor off the screen is only noticed when
        // its voltage is read.
        positions[which - 1] = n;
        return true;
    }
    if (item == "SEL") {
        if (c.query) {
            r.append(withHeader(familyPath + ":SELect", kCursorSelect.at(select)));
            return true;
        }
        const int which = choice(c.argument, kCursorSelect);
        if (which < 0)
            return false;
        select = which;
        return true;
    }
    if (item == "DELT") {
        if (!c.query)
            return false;
        // The difference is signed, second minus first: cursors at 3 and 1 give -2.
        r.append(withHeader(familyPath + ":DELTa", nr3(positions[1] - positions[0])));
        return true;
    }
    if (item == "HPOS" || item == "HDEL") {
        if (!c.query)
            return false;
        // One copy serves both cursors, so a delta compares two points of the same waveform.
        const TdsWaveform w = waveformOf(s.selected);
        // A cursor moved off the screen has no voltage readout (the screen shows "Edge" instead).
        auto valueAt = [&](int which) {
            if (!w.valid)
                return TdsWaveform::kNotMeasurable;
            if (!w.onScreen(s.paired[which])) {
                // Each off-screen cursor counts by itself, so one HDELta query can add two.
                ++m_offScreenReadings;
                return TdsWaveform::kNotMeasurable;
            }
            return noisy(w.valueAtCursor(s.paired[which]), w.noise);
        };
        if (item == "HDEL") {
            const double first = valueAt(0);
            const double second = valueAt(1);
            // The marker for an unmeasurable value must be caught before subtracting, as two of
            // them would give a believable 0. Comparing with == works because valueAt returns the
            // constant and noisy() passes it through unchanged.
            const bool bad = first == TdsWaveform::kNotMeasurable || second == TdsWaveform::kNotMeasurable;
            r.append(withHeader("CURSor:PAIred:HDELta", nr3(bad ? TdsWaveform::kNotMeasurable : second - first)));
            return true;
        }
        const int which = c.suffix(2);
        if (which < 1 || which > 2)
            return false;
        r.append(withHeader("CURSor:PAIred:HPOS" + nr1(which), nr3(valueAt(which - 1))));
        return true;
    }
    return false;
}

// Both settings are kept as keywords, and the key only decides which list and which field are
// used. Any key other than DIS:GRA lands on the trigger bar.
bool TdsScope::cmdDisplay(const Command &c, QByteArrayList &r)
{
    const bool graticule = c.key == "DIS:GRA";
    const QList<QByteArray> &keywords = graticule ? kGraticules : kTriggerBars;
    QByteArray &value = graticule ? m_settings.graticule : m_settings.triggerBar;
    if (c.query) {
        r.append(withHeader(graticule ? "DISplay:GRAticule" : "DISplay:TRIGBar", form(value)));
        return true;
    }
    const int index = choice(c.argument, keywords);
    if (index < 0)
        return false;
    // The spelling from the table is stored, not the one received, so the field holds a full
    // keyword even after an abbreviated command.
    value = keywords.at(index);
    return true;
}

bool TdsScope::cmdHorizontal(const Command &c, QByteArrayList &r)
{
    Settings &s = m_settings;
    const QByteArray &k = c.key;
    double n = 0;
    // Shared by the plain numeric settings. It answers a query or clamps and stores the number,
    // and it has already restarted the acquisition when it returns, before the callers below round
    // the value.
    auto numeric = [&](double *value, const QByteArray &path, double low, double high) {
        if (c.query) {
            r.append(withHeader(path, nr3(*value)));
            return true;
        }
        if (!number(c.argument, &n))
            return false;
        *value = std::clamp(n, low, high);
        restartAcquisition();
        return true;
    };
    if (k == "HOR:MAI:SCA" || k == "HOR:MAI:SEC" || k == "HOR:SCA" || k == "HOR:SEC") {
        const bool ok = numeric(&s.mainScale, "HORizontal:MAIn:SCAle", kFastestSweep, kSlowestSweep);
        // This also runs after a query or a refused number, so sweepStep() must leave a value it
        // has already produced unchanged; otherwise asking for the scale would alter it.
        s.mainScale = sweepStep(s.mainScale);
        // The delayed sweep is never slower than the main one.
        s.delayScale = std::min(s.delayScale, s.mainScale);
        return ok;
    }
    if (k == "HOR:DEL:SCA" || k == "HOR:DEL:SEC") {
        const bool ok = numeric(&s.delayScale, "HORizontal:DELay:SCAle", kFastestSweep, s.mainScale);
        // The main scale is applied as a limit again after rounding, in case the step chosen lies
        // above the clamped value.
        s.delayScale = std::min(sweepStep(s.delayScale), s.mainScale);
        return ok;
    }
    if (k == "HOR:DEL:TIM")
        return numeric(&s.delayTime, "HORizontal:DELay:TIMe", 0.0, kLongestDelay);
    if (k == "HOR:POS")
        return numeric(&s.horizontalPosition, "HORizontal:POSition", 0.0, 100.0);
    if (k == "HOR:TRIG:POS")
        return numeric(&s.triggerPosition, "HORizontal:TRIGger:POSition", 0.0, 100.0);
    if (k == "HOR:RECO") {
        if (c.query) {
            r.append(withHeader("HORizontal:RECOrdlength", nr1(s.recordLength)));
            return true;
        }
        if (!number(c.argument, &n))
            return false;
        // Picks the nearest available length instead of refusing odd ones. The comparison is
        // strict, so on a tie the length considered first stays: with 500 followed by 1000, a
        // request for 750 gives 500.
        int best = kRecordLengths[0];
        auto consider = [&](int length) {
            if (std::abs(length - n) < std::abs(best - n))
                best = length;
        };
        for (int length : kRecordLengths)
            consider(length);
        // Without the option a very large request is still accepted and settles on the nearest
        // standard length.
        if (m_params.longRecordOption) {
            for (int length : kLongRecordLengths)
                consider(length);
        }
        s.recordLength = best;
        restartAcquisition();
        return true;
    }
    if (k == "HOR:DEL:MOD") {
        if (c.query) {
            r.append(withHeader("HORizontal:DELay:MODe", form(s.delayTriggerAfter ? "TRIGAfter" : "RUNSAfter")));
            return true;
        }
        const int mode = choice(c.argument, {"RUNSAfter", "TRIGAfter"});
        if (mode < 0)
            return false;
        s.delayTriggerAfter = mode == 1;
        restartAcquisition();
        return true;
    }
    if (k == "HOR:MOD") {
        const QList<QByteArray> modes = {"MAIn", "INTENSified", "DELAYEd"};
        if (c.query) {
            // Only a bool is kept, so INTENSified is accepted but stored like MAIn and is read
            // back as MAIn.
            r.append(withHeader("HORizontal:MODe", form(modes.at(s.delayedMode ? 2 : 0))));
            return true;
        }
        const int mode = choice(c.argument, modes);
        if (mode < 0)
            return false;
        s.delayedMode = mode == 2;
        restartAcquisition();
        return true;
    }
    return false;
}

// Expects "source,destination". The destination must be a reference; the source may be a channel
// or a reference, but not one of the math waveforms.
bool TdsScope::cmdSave(const Command &c, QByteArrayList &)
{
    if (c.query)
        return false;
    const QByteArrayList parts = c.argument.split(',');
    int source = 0;
    int destination = 0;
    // The count is tested first so that at(0) and at(1) are within the list, and the test against
    // kRef1 keeps the index below from going negative.
    if (parts.size() != 2 || !waveformArgument(parts.at(0), &source) || !waveformArgument(parts.at(1), &destination)
        || destination < kRef1 || (source >= kMath1 && source < kRef1))
        return false;
    // Stores a copy together with its scale, offset and timing, so later changes to the channel do
    // not touch the reference.
    m_references[destination - kRef1] = waveformOf(source);
    m_referenceSaved[destination - kRef1] = true;
    return true;
}

// The state query and the bare TRIG actions come first; the remaining keys share their branches
// between the main and the delayed trigger.
bool TdsScope::cmdTrigger(const Command &c, QByteArrayList &r)
{
    Settings &s = m_settings;
    const QByteArray &k = c.key;
    if (k == "TRIG:STATE") {
        if (!c.query)
            return false;
        // Comes before running and triggered() are looked at, so the reply reflects whatever it
        // changes.
        advanceAcquisition();
        QByteArray state = "READY";
        // The order sets the priority: a stopped scope reports SAVE even if its signal would
        // trigger. READY is left for a running scope in normal mode that has no trigger.
        if (!s.running)
            state = "SAVE";
        else if (triggered())
            state = "TRIGGER";
        else if (!s.normalTrigger)
            state = "AUTO";
        r.append(withHeader("TRIGger:STATE", state));
        return true;
    }
    if (k == "TRIG") {
        if (c.query)
            return false;
        if (TekCommandParser::matches(c.argument, "FORCe")) {
            // Forcing matters only while a single sequence is running; otherwise the command is
            // accepted without effect. freeze() is called with running still set, because once it
            // is cleared waveformOf() answers from the frozen copies when they are valid.
            if (s.running && s.stopAfterSequence) {
                freeze();
                s.running = false;
            }
            return true;
        }
        if (TekCommandParser::matches(c.argument, "SETLevel")) {
            setLevelToSignal(s.mainTrigger);
            return true;
        }
        return false;
    }
    const bool main = k.startsWith("TRIG:MAI");
    Trigger &trigger = main ? s.mainTrigger : s.delayTrigger;
    const QByteArray path = main ? "TRIGger:MAIn" : "TRIGger:DELay";
    const QByteArray item = k.mid(9);   // after "TRIG:MAI:" or "TRIG:DEL:"
    double n = 0;
    // A bare "TRIG:MAI" or "TRIG:DEL" is shorter than nine characters, so mid(9) yields an empty
    // item and SETLevel is the one argument accepted.
    if (item.isEmpty()) {
        if (c.query || !TekCommandParser::matches(c.argument, "SETLevel"))
            return false;
        setLevelToSignal(trigger);
        return true;
    }
    if (item == "LEV") {
        if (c.query) {
            r.append(withHeader(path + ":LEVel", nr3(trigger.level)));
            return true;
        }
        // The logic family keywords are tried before the argument is parsed as a number. No
        // restart is needed for a level, as triggerFires() reads it on every call.
        if (TekCommandParser::matches(c.argument, "TTL")) {
            trigger.level = 1.4;
            return true;
        }
        if (TekCommandParser::matches(c.argument, "ECL")) {
            trigger.level = -1.3;
            return true;
        }
        if (!number(c.argument, &n))
            return false;
        trigger.level = std::clamp(n, -100.0, 100.0);
        return true;
    }
    // Mode and type exist for the main trigger alone; for the delayed trigger these keys fall
    // through to the final return false.
    if (item == "MOD" && main) {
        if (c.query) {
            r.append(withHeader(path + ":MODe", form(s.normalTrigger ? "NORMal" : "AUTO")));
            return true;
        }
        const int mode = choice(c.argument, {"AUTO", "NORMal"});
        if (mode < 0)
            return false;
        s.normalTrigger = mode == 1;
        restartAcquisition();
        return true;
    }
    if (item == "TYP" && main) {
        if (c.query) {
            r.append(withHeader(path + ":TYPe", form("EDGE")));
            return true;
        }
        // The known types are accepted but not stored, so the query above keeps answering EDGE.
        return choice(c.argument, {"EDGE", "LOGIc", "PULse", "VIDeo"}) >= 0;
    }
    if (item == "EDGE:SOU") {
        const QList<QByteArray> names = {"CH1", "CH2", "CH3", "CH4", "AUXiliary", "LINE"};
        if (c.query) {
            r.append(withHeader(path + ":EDGE:SOUrce", form(names.at(static_cast<int>(trigger.source)))));
            return true;
        }
        const int source = choice(c.argument, names);
        // The list follows the order of Source: 0 to 3 are channels, 4 is AUXiliary, 5 is LINE.
        // With two channels CH3 (index 2) is refused while AUXiliary still passes; LINE is refused
        // for the delayed trigger.
        if (source < 0 || (source < 4 && source >= channelCount()) || (!main && source == 5))
            return false;
        trigger.source = static_cast<Source>(source);
        restartAcquisition();
        return true;
    }
    if (item == "EDGE:SLO") {
        if (c.query) {
            r.append(withHeader(path + ":EDGE:SLOpe", form(kSlopes.at(trigger.falling ? 1 : 0))));
            return true;
        }
        const int slope = choice(c.argument, kSlopes);
        if (slope < 0)
            return false;
        trigger.falling = slope == 1;
        return true;
    }
    if (item == "EDGE:COUP") {
        if (c.query) {
            r.append(withHeader(path + ":EDGE:COUPling", form(kTriggerCouplings.at(static_cast<int>(trigger.coupling)))));
            return true;
        }
        const int coupling = choice(c.argument, kTriggerCouplings);
        if (coupling < 0)
            return false;
        // The cast relies on kTriggerCouplings having the same order as TriggerCoupling.
        trigger.coupling = static_cast<TriggerCoupling>(coupling);
        return true;
    }
    return false;
}
