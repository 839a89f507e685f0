#pragma once

#include "sim/Signal.h"
#include "sim/SimInstrument.h"

// Tektronix CG 5011 calibration generator (TM 5000): standard amplitude ("MODE V"), fast edge
// ("MODE EDGE") and time markers ("MODE MKRS") on its main output, and a trigger output that follows
// the markers. After a device clear it resets for a moment and loses what it is sent, which is why
// discovery waits before it asks this instrument.
class Cg5011Generator : public SimInstrument
{
public:
    enum class Mode
    {
        Volts,
        Edge,
        Markers,
    };

    Cg5011Generator();

    Mode mode() const { return m_mode; }
    bool outputOn() const { return m_outputOn; }
    double value() const { return m_value; }
    double edgeFrequency() const { return m_edgeFrequency; }

    // What the front-panel OUTPUT and TRIGGER OUTPUT connectors give now.
    Signal mainOutput() const;
    Signal triggerOutput() const;

    // Error model: marker timing in parts per million, standard amplitude relative error, edge rise time.
    void setMarkerErrorPpm(double ppm) { m_markerErrorPpm = ppm; }
    void setAmplitudeError(double error) { m_amplitudeError = error; }
    void setEdgeRiseTime(double seconds) { m_edgeRiseTime = seconds; }

protected:
    void handleCommand(const QByteArray &command) override;

private:
    void setValue(const QByteArray &command, double value);
    void initialise();
    QByteArray settings() const;
    double markerFrequency() const;

    Mode m_mode = Mode::Volts;
    double m_value = 0.0;          // volts (standard amplitude) or seconds (marker period)
    double m_volts = 0.0;
    double m_markerPeriod = 1e-3;
    double m_edgeFrequency = 1e3;
    bool m_outputOn = false;
    bool m_slowTrigger = false;
    double m_markerErrorPpm = 0.0;
    double m_amplitudeError = 0.0;
    double m_edgeRiseTime = 1e-9;
};
