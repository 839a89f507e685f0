/*
 * Answers the attenuator's commands and keeps the one state they change, the factor by which the
 * signal is divided; a rejected command leaves it as it was.
 */
#include "sim/At5010Attenuator.h"

At5010Attenuator::At5010Attenuator()
    : SimInstrument(QStringLiteral("AT 5010"), StatusModel::EventCode, "\n")
{
}

QByteArray At5010Attenuator::settings() const
{
    // Six significant digits, so a factor of 3.1622777 is reported as ATT 3.16228.
    return "ATT " + QByteArray::number(m_factor, 'g', 6);
}

void At5010Attenuator::handleCommand(const QByteArray &command)
{
    if (handleEventCodeCommon(command))
        return;
    const SimSyntax::Command c = SimSyntax::headerAndArgument(command);
    const bool noArgument = c.argument.isEmpty();
    if (c.header.compare("ID?", Qt::CaseInsensitive) == 0 && noArgument) {
        addReply("ID TEK/AT5010,V81.1,F1.0");
    } else if ((c.header.compare("SET?", Qt::CaseInsensitive) == 0 || c.header.compare("ATT?", Qt::CaseInsensitive) == 0)
               && noArgument) {
        addReply(settings());
    } else if (SimSyntax::matchesAbbreviation(c.header, "INIT") && noArgument) {
        m_factor = 1.0;
    } else if (SimSyntax::matchesAbbreviation(c.header, "ATTENUATION")) {
        // Both limits are themselves valid: 1 and 1000 are accepted, 0.5 and 1000.5 are execution
        // errors, and text that is no number is a command error.
        const std::optional<double> value = SimSyntax::numberWithUnit(c.argument, {});
        if (!value)
            commandError(command, QStringLiteral("ATT takes a number"));
        else if (*value < kMinFactor || *value > kMaxFactor)
            executionError(command, QStringLiteral("attenuation factor outside 1 to 1000"));
        else
            m_factor = *value;
    } else {
        commandError(command, QStringLiteral("unknown header"));
    }
}
