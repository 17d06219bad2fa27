#pragma once
// Sessions without windows over the in-process virtual pedal: the seams a
// program without windows installs (recorded dialogs, a clock that counts its
// sleeps), a driver with two pedals, and the parameter table of an algorithm
// read, so that live writes go out.

#include <gtest/gtest.h>
#include <memory>

#include "device/DriverCalls.h"
#include "device/FtDriver.h"
#include "effects/ParameterModel.h"
#include "platform/Console.h"
#include "platform/Dialogs.h"
#include "platform/Time.h"
#include "session/PedalSession.h"
#include "sim/VirtualPedalDriver.h"

class SessionFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dialogs = &platform::InstallRecordingDialogs();
        // An answer that stops coming need not keep a case waiting seconds.
        PedalLink::TimeoutCapMs() = 100;
        platform::InstallCountingClock();
        platform::SetConsoleSink([](const QString&, platform::Scroll) {});
        auto owned = std::make_unique<sim::VirtualPedalDriver>();
        driver = owned.get();
        pedalA = &driver->AddDevice("QMK3A");
        pedalB = &driver->AddDevice("QMK3B");
        ftd::InstallDriver(std::move(owned));
        SetLinkSettings();
        BuildParameterModel();
        // An address table whose words are 0x0101, 0x0202 ...: every slot
        // that has an address gets one of its own.
        QString table;
        for (int k = 1; k <= AddressTableLength / 2; ++k)
            table += QStringLiteral("%1").arg(k, 2, 16, QLatin1Char('0')).toUpper();
        ReadParameterAddresses(table);
    }
    void TearDown() override {
        platform::SetConsoleSink(nullptr);
        PedalLink::TimeoutCapMs() = 0;
    }

    // Opens the session's pedal as a Connect does and marks the picture as
    // read, as a whole Request does.
    static void Connect(PedalSession& session, const char* serial) {
        ASSERT_EQ(session.link().Open(QString::fromLatin1(serial)), ftd::FT_OK);
        session.SetConnected(true);
        session.model().SetCurrent(true);
    }

    platform::RecordingDialogs* dialogs = nullptr;
    sim::VirtualPedalDriver* driver = nullptr;
    sim::VirtualPedal* pedalA = nullptr;
    sim::VirtualPedal* pedalB = nullptr;
};
