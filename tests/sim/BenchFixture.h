#pragma once

#include "sim/BenchProfile.h"
#include "sim/SimBench.h"
#include "support/SimStation.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// A station with a bench built from a profile (the calibration files are not written unless asked). The
// instrument cases drive the R&S generator, so the fixture puts one on the bench before any edit.
class BenchFixture : public ::testing::Test
{
protected:
    void build(const QString &profileName = QStringLiteral("auto"),
               const std::function<void(BenchProfile &)> &edit = {}, bool writeFiles = false)
    {
        std::optional<BenchProfile> profile = BenchProfile::builtIn(profileName);
        ASSERT_TRUE(profile.has_value());
        if (profile->has(QStringLiteral("Generator")))
            profile->set(QStringLiteral("Generator"), QStringLiteral("Model"), QStringLiteral("SME03"));
        if (edit)
            edit(*profile);
        bench.reset();
        sim.bus().errorLog().clear();
        bench = std::make_unique<SimBench>(sim.bus(), *profile, writeFiles);
    }

    int open(const QString &section, int timeoutCode = 12)
    {
        return sim.openDevice(bench->address(section), timeoutCode);
    }

    SimStation sim;
    std::unique_ptr<SimBench> bench;
};
