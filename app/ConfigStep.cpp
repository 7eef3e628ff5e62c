/*
 * Runs the configuration step of an upgrade run and maps its result to an Outcome. Run first
 * refuses families whose rules have no configuration step. It then either writes the file to the
 * chip (Write) or, after a touch image in a verify-only family, loads the file as the image
 * carried it and sends only its bridge block. Both paths create the upgrader_ that VerifyStep and
 * RetryWithVersionZero use, so verification is reached only after one of them. failsRun_ (set by
 * Write) and loadError_ (set by the carried-file path) carry failures from the write phase into
 * the Outcome and into the verification's report.
 */
#include "app/ConfigStep.h"

#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/TextError.h"
#include "resources/LogTarget.h"
#include "resources/MessageIds.h"
#include "resources/MessageTable.h"
#include "touch/BaseChip.h"
#include "touch/FamilyTraits.h"

namespace {

constexpr const char* kVersionKey = "Config_Version";

// A message text with its "%d" replaced by a number.
std::string WithNumber(std::string text, int number) {
    // Only the first "%d" is replaced: "Passed %d" with 5 gives "Passed 5", and text without "%d"
    // comes back unchanged.
    const size_t at = text.find("%d");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(number));
    return text;
}

}  // namespace

void CConfigStep::Log(const std::string& text, int kind) {
    // Without a log target the line is dropped.
    if (context_.log) context_.log->AppendLog(text, kind);
}

void CConfigStep::LogRes(unsigned id, int kind) {
    if (context_.log) context_.log->AppendLogRes(id, kind);
}

ChipFamily CConfigStep::Family() const {
    // Without a family source the family is kFamilyNone, and its rules decide the step.
    return context_.config.currentFamily ? context_.config.currentFamily() : kFamilyNone;
}

void CConfigStep::SendCommandAlt() {
    // Without a current chip nothing is sent.
    CBaseChip* chip = context_.config.currentChip ? context_.config.currentChip() : nullptr;
    if (chip) chip->SendCommandAlt();
}

void CConfigStep::MakeUpgrader() {
    // Each call replaces the previous upgrader, so verification always uses the one from the
    // latest load.
    upgrader_ = std::make_unique<CConfigUpgrader>(context_.config, context_.familyOfFile,
                                                  context_.createConfig);
}

bool CConfigStep::RefusesFamily() {
    // Any family with a configuration step passes without a log line.
    if (UpgradeRulesOf(Family()).configStep != ConfigStepKind::None) return false;
    // The file reaches neither the chip nor the bridge: the unit would go on without the
    // configuration it was meant to get, so the run cannot succeed.
    const FamilyTraits* traits = TraitsOf(Family());
    Log(std::string("[Config]This program does not write the configuration of ") +
            (traits ? traits->name : "this") + " chips",
        LogError);
    return true;
}

CConfigStep::Outcome CConfigStep::Run(const std::string& configPath, bool afterTouchImage) {
    // A refusal before anything is loaded yields NotVerified: the run continues and ends as
    // failed.
    if (RefusesFamily()) return Outcome::NotVerified;
    const bool verifyOnly =
        UpgradeRulesOf(Family()).configStep == ConfigStepKind::VerifyOnlyAfterImage;
    try {
        // Both conditions are needed; a verify-only family without a touch image gets a full
        // Write.
        if (verifyOnly && afterTouchImage) {
            WriteBridgeBlockOfCarried(configPath);
        } else if (!Write(configPath)) {
            return failsRun_ ? Outcome::NotVerified : Outcome::RunEnds;
        }
    } catch (const platform::TextError&) {
        // Only the writes' own failures reach here: they are shown as message 328.
        LogRes(msg::kConfigUpgradeFailed, LogError);
        return Outcome::RunEnds;
    }
    // A carried file that failed to load still reaches here, so VerifyStep reports loadError_.
    return VerifyStep();
}

void CConfigStep::WriteBridgeBlockOfCarried(const std::string& configPath) {
    MakeUpgrader();
    try {
        // A load failure, returned or thrown, is stored and skips the bridge block; a throw from
        // WriteBridgeBlock itself is not caught here and reaches Run's handler, giving RunEnds.
        if (!upgrader_->LoadFileCarriedByImage(configPath)) {
            loadError_ = "[Config]" + upgrader_->ItemsError();
            return;
        }
    } catch (const platform::TextError& error) {
        loadError_ = error.what();
        return;
    }
    upgrader_->WriteBridgeBlock();
}

bool CConfigStep::Write(const std::string& configPath) {
    // Polls up to 50 times with 10 ms pauses, at most about 500 ms, and stops at the first
    // detection. Without a detectChip source all 50 pauses run. The write goes ahead whether or
    // not a chip was found.
    for (int i = 0; i < kDetectTries && !(context_.detectChip && context_.detectChip()); ++i) {
        context_.config.clock.SleepMs(kDetectPauseMs);
    }
    // The detection may be the first to find the chip: a family whose configuration is not
    // written fails here as it does before the step.
    if (RefusesFamily()) {
        failsRun_ = true;
        return false;
    }
    MakeUpgrader();
    try {
        // A returned load failure sets failsRun_, giving NotVerified; a thrown one leaves it
        // unset, so Run returns RunEnds.
        if (!upgrader_->LoadFile(configPath)) {
            // Nothing was loaded, so nothing is written, and the run cannot succeed.
            Log("[Config]" + upgrader_->ItemsError(), LogError);
            failsRun_ = true;
            return false;
        }
    } catch (const platform::TextError& error) {
        Log(error.what(), LogError);
        return false;
    }
    LogRes(msg::kConfigUpgradeBegin, LogBusy);
    SendCommandAlt();
    // A throw from the write is not caught here; it reaches Run's handler.
    upgrader_->WriteToDevice();
    return true;
}

CConfigStep::Outcome CConfigStep::VerifyStep() {
    LogRes(msg::kConfigVerifying, LogBusy);
    SendCommandAlt();
    // A copy, so a Verify exception can supply the reported text while loadError_ stays unchanged.
    std::string loadError = loadError_;
    bool ok = false;
    // After a failed load, Verify is not called and ok stays false.
    if (loadError.empty()) {
        try {
            ok = upgrader_->Verify();
        } catch (const platform::TextError& error) {
            loadError = error.what();
        }
    }
    const UpgradeRules rules = UpgradeRulesOf(Family());
    if (!rules.verifyResultShowsVersion) {
        if (ok) {
            Log("# Success", LogSuccess);
            return Outcome::Verified;
        }
        LogRes(msg::kConfigVerifyFailed, LogError);
        if (!loadError.empty()) Log(loadError, LogError);
        return Outcome::NotVerified;
    }
    // A null config counts as a failure even when Verify passed.
    CBaseConfig* config = upgrader_->GetConfig();
    if (ok && config) {
        Log(platform::Format("Config_%d Upgrade ", config->GetVersion()), LogBusy);
        Log("# Success", LogSuccess);
        return Outcome::Verified;
    }
    if (rules.retriesVerifyAtVersionZero) {
        // Filled by the retry and shown in the success message.
        int version = 0;
        if (RetryWithVersionZero(version)) {
            Log(WithNumber(resources::LoadMessageText(msg::kConfigVerifyPassed), version),
                LogSuccess);
            return Outcome::Verified;
        }
    }
    Log("# failed", LogError);
    return Outcome::NotVerified;
}

bool CConfigStep::RetryWithVersionZero(int& version) {
    CBaseConfig* config = upgrader_->GetConfig();
    if (!config) return false;
    try {
        // Reads the file's own version, writes the configuration with version 0, waits 1000 ms,
        // then writes it again with the restored version and verifies. Any throw in this sequence
        // counts as a failed retry.
        config->GetItemValue(kVersionKey, version);
        config->SetItemValue(kVersionKey, 0);
        upgrader_->WriteToDevice();
        context_.config.clock.SleepMs(kVersionZeroPauseMs);
        config->SetItemValue(kVersionKey, version);
        upgrader_->WriteToDevice();
        return upgrader_->Verify();
    } catch (const platform::TextError&) {
        return false;
    }
}
