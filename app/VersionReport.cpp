// The current version report of the dialog: what is connected, in the log and, in silent
// mode, as a block on standard output for the program that drives the console.
#include <optional>
#include <string>

#include "app/QuillonDlg.h"
#include "app/StdOut.h"
#include "app/TouchFirmwareStep.h"
#include "bridge/HidDevice.h"
#include "bridgefw/BridgeIsp.h"
#include "platform/Format.h"
#include "touch/ChipRegistry.h"
#include "touch/config/ConfigUpgrader.h"

namespace {

constexpr const char* kUnknown = "Unknow";

}  // namespace

// Replaced under the report lock, so a report already running never sees a half-replaced set.
void CQuillonDlg::SetVersionSources(VersionSources sources) {
    std::lock_guard<std::mutex> guard(reportMutex_);
    versionSources_ = std::move(sources);
}

// The plain report asks the chip by detection.
void CQuillonDlg::ReportCurrentVersion() { ReportCurrentVersion(ChipQuery::Detection); }

void CQuillonDlg::ReportCurrentVersion(ChipQuery query) {
    RunReport([this, query] {
        const platform::MessageWork report(services_.messages);
        ReportCurrentVersionNow(query);
    });
}

std::string CQuillonDlg::ConfigVersionText() {
    const ChipFamily family = registry_->CurrentFamily();
    CBaseChip* chip = registry_->CurrentChip();
    // The chip's own version text takes precedence; with no current chip the version is read
    // instead.
    if (std::optional<std::string> own = chip ? chip->OwnConfigVersionText() : std::nullopt) {
        return *own;
    }
    std::optional<int> version;
    // An injected source wins. Otherwise a temporary upgrader reads the configuration from the
    // device, and a failed read leaves version empty.
    if (versionSources_.configVersion) {
        version = versionSources_.configVersion(family);
    } else {
        // A configuration that could not be read has no version to show.
        CChipRegistry& registry = *registry_;
        CConfigUpgrader upgrader(ConfigContextOf(registry), [&registry](const std::string& name) {
            return registry.FamilyOfFile(name);
        });
        if (upgrader.ReadFromDevice()) version = upgrader.GetConfig()->GetVersion();
    }
    // A version of 66 gives "66"; no version gives kUnknown.
    return version ? platform::Format("%d", *version) : kUnknown;
}

bool CQuillonDlg::BootModeDeviceFound() {
    // An injected finder replaces the bridge programmer's device search.
    if (versionSources_.findBootModeDevice) return versionSources_.findBootModeDevice();
    return parts_.BridgeIsp().FindDevice();
}

void CQuillonDlg::ReportCurrentVersionNow(ChipQuery query) {
    const bool hidOpen = device_ && device_->IsOpen();
    // With no open bridge and none in boot mode, only the error line is written, and the texts of
    // the previous report are kept.
    if (!hidOpen && !BootModeDeviceFound()) {
        Log("Error: Connot find device!", LogError);
        if (silent_) WriteStdOut("Error: Connot find device!>>");
        return;
    }
    // The log is cleared only outside a run, so a run's own log stays visible.
    if (!busy_ && options_.clearLog) options_.clearLog();
    Log("Current Version", LogTitle);

    Log(" Usb FW", LogBusy);
    std::string bridge = versionSources_.bridgeFirmwareName ? versionSources_.bridgeFirmwareName()
                                                            : BridgeFirmwareName();
    // An empty name is shown as kUnknown and stored that way for the silent block.
    if (bridge.empty()) {
        Log(std::string("#\t") + kUnknown, LogInfo);
        bridge = kUnknown;
    } else {
        Log("#\t" + bridge, LogSuccess);
    }
    bridgeVersionText_ = bridge;

    // Without a registry the chip counts as silent. After an image, the answer comes from
    // ChipAnswersAfterImage instead of a new detection.
    const bool chipAnswers =
        registry_ && (query == ChipQuery::AfterImage ? ChipAnswersAfterImage(*registry_)
                                                     : registry_->DetectChip());
    if (!chipAnswers) {
        Log(std::string(" Touch FW:\t") + kUnknown, LogInfo);
        Log(std::string(" Touch CFG:\t") + kUnknown, LogInfo);
        touchVersionText_ = configVersionText_ = kUnknown;
    } else {
        // The touch text comes from the chip settings record, not from a read made here.
        touchVersionText_ = settings_.ChipIdentity;
        Log(" Touch FW", LogBusy);
        Log("#\t" + touchVersionText_, LogSuccess);
        configVersionText_ = ConfigVersionText();
        Log(" Touch CFG", LogBusy);
        Log("#\t" + configVersionText_, LogSuccess);
    }

    // The silent block repeats the three texts just stored, ending with the ">>" prompt.
    if (silent_) {
        WriteStdOut(
            "***********************Current Verison***************************\n"
            " Usb Version:\t\t" +
            bridgeVersionText_ + "\n Touch Version: \t" + touchVersionText_ +
            "\n Config Version:\t" + configVersionText_ + "\n" + std::string(65, '*') + "\n>>");
    }
}
