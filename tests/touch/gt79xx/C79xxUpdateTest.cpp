/*
 * Tests how C79xxUpdate loads a GT79xx firmware image, optionally with a configuration file, and
 * sends it to the chip. The Gt79xxDownload fixture starts a TouchRig against a simulated GT79xx on
 * old firmware and requires the registry to be on the GT79xx family. Load writes an image into the
 * rig's folder and loads it; Update then sends sub-images as chunks that the simulation records by
 * type, target and length. Two tests instead script a mocked register bridge call by call and
 * check the result and the logged stages.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/Format.h"
#include "resources/UiLanguage.h"
#include "sim/gt79xx/Gt79xxImage.h"
#include "sim/gt79xx/SimGt79xx.h"
#include "sim/gt9xxx/Gt9xxxConfigFiles.h"
#include "support/MockRegisterAccess.h"
#include "support/RecordingLog.h"
#include "support/ThrownText.h"
#include "touch/DownloadFamilies.h"
#include "touch/TouchRig.h"
#include "touch/gt79xx/C79xxUpdate.h"

using ::testing::_;
using ::testing::Return;
using testsupport::RecordingLog;

namespace {

constexpr std::array<uint8_t, 4> kNewVersion = {0x02, 0x00, 0x01, 0x1A};

// A GT79xx bridge with a simulated chip on its old firmware, the registry on family 4.
class Gt79xxDownload : public ::testing::Test {
  protected:
    // Thrown and logged texts are compared with English strings, so the thread's UI language is
    // fixed first.
    void SetUp() override {
        resources::SetThreadUiLanguage(resources::kLangEnglish);
        chip_ = std::make_shared<sim::SimGt79xx>("7936", std::array<uint8_t, 4>{1, 0, 0, 1});
        ASSERT_TRUE(rig_.Start(chip_));
        ASSERT_EQ(rig_.registry->CurrentFamily(), kFamilyGT79xx);
    }

    std::string WriteImage(const std::vector<uint8_t>& image) {
        rig_.folder.Write("G7936.bin", std::string(image.begin(), image.end()));
        return (rig_.folder.Path() / "G7936.bin").string();
    }

    // EXPECT_TRUE rather than ASSERT_TRUE, because a fatal assertion can only be used in a
    // function returning void; a failed load is still reported and the caller still gets the
    // updater.
    std::unique_ptr<C79xxUpdate> Load(const std::vector<uint8_t>& image) {
        auto update = std::make_unique<C79xxUpdate>(
            UpdaterContext{rig_.device(), rig_.clock, *rig_.registry, rig_.settings, &log_});
        EXPECT_TRUE(update->LoadFirmwareFile(WriteImage(image)));
        return update;
    }

    TouchRig rig_{0x0401};
    std::shared_ptr<sim::SimGt79xx> chip_;
    RecordingLog log_;
};

// A deterministic pattern stepping by 7 from the seed and wrapping at 256, so rows with different
// seeds hold different bytes: Bytes(3, 1) is {1, 8, 15}.
std::vector<uint8_t> Bytes(size_t length, uint8_t seed) {
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
    return bytes;
}

}  // namespace

TEST_F(Gt79xxDownload, SubImagesGoOutInChunksAtTheirAddresses) {
    // Type 1 is never written as firmware; type 2 follows every other row although it
    // comes first; 10000 bytes are three chunks; an empty sub-image is one empty chunk.
    const auto image = sim::BuildGt79xxImage("7936", kNewVersion,
                                             {{2, 0x40000, Bytes(300, 1)},
                                              {1, 0x57000, Bytes(64, 2)},
                                              {5, 0x1000, Bytes(10000, 3)},
                                              {6, 0x9000, {}}});
    auto update = Load(image);
    ASSERT_TRUE(update->Update());
    std::vector<std::tuple<int, uint32_t, uint32_t>> chunks;
    for (const auto& c : chip_->Chunks()) chunks.emplace_back(c.type, c.target, c.length);
    // The 10000 bytes split as 4096 + 4096 + 1808, and each chunk's target is the previous target
    // plus its length: 0x1000, 0x2000, 0x3000.
    EXPECT_EQ(chunks, (std::vector<std::tuple<int, uint32_t, uint32_t>>{{5, 0x1000, 4096},
                                                                        {5, 0x2000, 4096},
                                                                        {5, 0x3000, 1808},
                                                                        {6, 0x9000, 0},
                                                                        {2, 0x40000, 300}}));
    // Skipping the first 512 bytes and the 300 and 64 bytes of types 2 and 1 leaves the 10000
    // type-5 bytes (type 6 adds none), which must lie contiguously in flash from 0x1000.
    EXPECT_TRUE(
        std::equal(image.begin() + 512 + 300 + 64, image.end(), chip_->Flash().begin() + 0x1000));
}

TEST(Gt79xxUpdateTest, FailedFinalResetIsReportedAndTheClosingRunsAgain) {
    testsupport::MockRegisterAccess bridge;
    ChipIniSettings settings;
    TouchRig rig(0x0401);
    RecordingLog log;
    C79xxUpdate update({bridge, rig.clock, *rig.registry, settings, &log});
    const auto image =
        sim::BuildGt79xxImage("7988", kNewVersion, {{1, 0x57000, {}}, {3, 0, Bytes(16, 1)}});
    rig.folder.Write("G.bin", std::string(image.begin(), image.end()));
    ASSERT_TRUE(update.LoadFirmwareFile((rig.folder.Path() / "G.bin").string()));
    EXPECT_EQ(update.GetFirmwareVersionText(), "GT7987P_02.00.01.1A");

    // The probe must go to the front of the queue with a 1000 ms timeout; writing the header's
    // first byte here is what separates this probe from the untouched header in
    // ProbeFailsTenTimesUnderAnotherHeaderLayout.
    EXPECT_CALL(bridge, Exchange(_, nullptr, 0, _))
        .WillOnce([](const RequestForm& form, uint8_t*, uint32_t, std::array<uint8_t, 6>* header) {
            EXPECT_EQ(form.command, kCmdUpdateProbe);
            EXPECT_EQ(form.timeoutMs, 1000u);
            EXPECT_EQ(form.end, QueueEnd::Front);
            (*header)[0] = 36;
            return true;
        });
    EXPECT_CALL(bridge, ReadByte(0xD807)).WillOnce(Return(0x00)).WillOnce(Return(0xFF));
    EXPECT_CALL(bridge, ReadRegs(0x1001E, _, 6, 100))
        .WillRepeatedly([](auto, uint8_t* b, auto, auto) {
            // Bytes 3 to 5 of every six-byte read at 0x1001E come back as "ISP"; WillRepeatedly
            // lets the code poll this as often as it needs.
            b[3] = 'I', b[4] = 'S', b[5] = 'P';
            return true;
        });
    EXPECT_CALL(bridge, ReadRegs(0x10000, _, 8, 100)).WillOnce([](auto, uint8_t* b, auto, auto) {
        std::fill(b, b + 8, 0x55);
        return true;
    });
    EXPECT_CALL(bridge, ReadRegs(0x57000, _, 0, 100)).WillOnce(Return(true));
    EXPECT_CALL(bridge, WriteRegs(_, _, _)).WillRepeatedly(Return(true));
    EXPECT_CALL(bridge, WriteByte(_, _)).WillRepeatedly(Return(true));
    EXPECT_CALL(bridge, PollByte(0x13400, 0xEE, 50)).WillRepeatedly(Return(true));
    EXPECT_CALL(bridge, SendBridgeCommand(_)).WillRepeatedly(Return(true));
    // The first reset fails and the second succeeds; the log must show the failure as an error,
    // then the reset again, and Update still returns false.
    EXPECT_CALL(bridge, ResetChip()).Times(2).WillOnce(Return(false)).WillOnce(Return(true));
    EXPECT_FALSE(update.Update());
    using testsupport::Logged;
    EXPECT_EQ(downloads::Stages(log),
              (downloads::Log{
                  Logged(msg::kUpgradeInit, LogBusy), Logged(msg::kDownloadIsp, LogBusy),
                  Logged(msg::kResetChipFailed, LogError), Logged(msg::kResetChip, LogInfo)}));
}

TEST(Gt79xxUpdateTest, ProbeFailsTenTimesUnderAnotherHeaderLayout) {
    testsupport::MockRegisterAccess bridge;
    ChipIniSettings settings;
    TouchRig rig(0x0401);
    C79xxUpdate update({bridge, rig.clock, *rig.registry, settings, nullptr});
    EXPECT_CALL(bridge, SendBridgeCommand(kCmdUpdateEntryFirst)).WillOnce(Return(true));
    EXPECT_CALL(bridge, SendBridgeCommand(kCmdUpdateEntrySecond)).WillOnce(Return(true));
    // Under an unpacked layout the header's first byte is the request type 0.
    EXPECT_CALL(bridge, Exchange(_, nullptr, 0, _)).Times(10).WillRepeatedly(Return(true));
    EXPECT_CALL(bridge, WriteByte(_, _)).Times(0);
    EXPECT_FALSE(update.EnterUpdateMode());
}

TEST_F(Gt79xxDownload, ConfigurationFileTravelsWithTheFirmware) {
    const auto image = sim::BuildGt79xxImage("7936", kNewVersion,
                                             {{1, 0x57000, Bytes(64, 2)}, {3, 0, Bytes(300, 1)}});
    // The file's values (a configuration of this body length, cut to `values` values or
    // followed by values up to that count), the chunk the configuration goes out as (0: not
    // sent) and the load's refusal; with `ext` (the chip's ExtCfgLength) and `bridgeBlock`, the
    // file is the configuration, `ext` extended values and the bridge block.
    struct Case {
        uint16_t body;
        size_t values;
        uint32_t chunk;
        std::string thrown;
        int32_t ext = 0;
        bool bridgeBlock = false;
    } cases[] = {
        {136, 200, 256, ""},
        {192, 256, 256, ""},
        {4031, 4095, 4096, ""},
        {4032, 4096, 0, ""},
        {4032, 5000, 0, ""},
        // A bridge block and more values after the body: the chip's configuration is the
        // header and the body, as many values as the header states (also far beyond the
        // 4,096 the image holds).
        {444, 508 + 24 + 300, 512, ""},
        {500, 564 + 24 + 3600, 768, ""},
        {136, 0, 0, "Config file holds 0 values, fewer than the 64 its configuration needs"},
        {136, 199, 0, "Config file holds 199 values, fewer than the 200 its configuration needs"},
        // Extended values after the body: skipped, the chunk holds the header and the body.
        {444, 508 + 10 + 24, 512, "", 10, true},
        {444, 508, 512, "", 10},
        {444, 508 + 10, 512, "", 10},
        {444, 508 + 5, 0,
         "Config file holds 513 values, fewer than the 518 its configuration needs", 10},
        {4032, 4096 + 10 + 24, 0, "", 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::Format("%zu values, ExtCfgLength %d", c.values, c.ext));
        rig_.settings.ExtCfgLength = c.ext;
        std::vector<uint8_t> values = sim::MakeGt79xxConfig(c.body);
        if (c.bridgeBlock) {
            values.resize(values.size() + static_cast<size_t>(c.ext), 0xE7);
            const auto block = sim::DemoBridgeBlock();
            values.insert(values.end(), block.begin(), block.end());
        }
        // Cuts the values to the case's count, or pads them with 0x5A up to it; this is how both
        // short files and trailing extra values are made.
        values.resize(c.values, 0x5A);
        std::string text;
        for (uint8_t value : values) text += platform::Format("0x%02X,", value);
        rig_.folder.Write("touch.cfg", text);
        // A fresh simulated chip for each case, attached to the rig's bridge, so each case reads
        // chunks and flash from its own chip.
        auto chip = std::make_shared<sim::SimGt79xx>();
        chip->Attach(*rig_.bridge);
        C79xxUpdate update({rig_.device(), rig_.clock, *rig_.registry, rig_.settings, nullptr});
        const std::string thrown = testsupport::ThrownText([&] {
            update.LoadFirmwareFile(WriteImage(image), (rig_.folder.Path() / "touch.cfg").string());
        });
        EXPECT_EQ(thrown, c.thrown);
        if (!thrown.empty()) continue;
        const uint32_t length = c.body + 64u;  // the header's
        // The chunk is the configuration rounded up to 256 bytes: 136 + 64 = 200 gives 256, and
        // 500 + 64 = 564 gives 768. Once the length reaches 4096 (4032 + 64), nothing is sent and
        // ConfigLength is 0.
        EXPECT_EQ(update.ConfigLength(), c.chunk ? length : 0);
        ASSERT_TRUE(update.Update());
        const auto chunks = chip->Chunks();
        ASSERT_FALSE(chunks.empty());
        if (c.chunk == 0) {
            // With no configuration sent, the first chunk is the image's own type-3 row.
            EXPECT_EQ(chunks.front().type, 3);
            continue;
        }
        // A configuration that is sent goes out first, as type 2 at 0x40000, ahead of the firmware
        // rows.
        EXPECT_EQ(chunks.front().type, 2);
        EXPECT_EQ(chunks.front().target, 0x40000u);
        EXPECT_EQ(chunks.front().length, c.chunk);
        // The header and the body, then 0xFF up to the chunk's end.
        for (uint32_t i = 0; i < c.chunk; ++i) {
            // Past the configuration's length the chunk is filled with 0xFF; for body 136, that is
            // flash 0x400C8 to 0x400FF.
            ASSERT_EQ(chip->Flash()[0x40000 + i], i < length ? values[i] : 0xFF) << i;
        }
    }
}

TEST_F(Gt79xxDownload, ConfigurationFileThatCannotBeOpenedEndsTheLoad) {
    C79xxUpdate update({rig_.device(), rig_.clock, *rig_.registry, rig_.settings, nullptr});
    const std::string missing = (rig_.folder.Path() / "missing.cfg").string();
    EXPECT_EQ(testsupport::ThrownText([&] {
                  // A configuration path that cannot be opened throws from LoadFirmwareFile rather
                  // than returning false.
                  update.LoadFirmwareFile(WriteImage(sim::MakeGt79xxImage("7936", kNewVersion)),
                                          missing);
              }),
              "Open config file failed");
    // Another family than GT79xx ignores the configuration path.
    TouchRig gt9(0x0101);
    C79xxUpdate other({gt9.device(), gt9.clock, *gt9.registry, gt9.settings, nullptr});
    gt9.folder.Write("G.bin", "0123456789");
    // The same missing path is accepted here: the load succeeds and no configuration is kept.
    EXPECT_TRUE(other.LoadFirmwareFile((gt9.folder.Path() / "G.bin").string(), missing));
    EXPECT_EQ(other.ConfigLength(), 0u);
}
