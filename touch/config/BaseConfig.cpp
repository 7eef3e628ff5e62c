/*
 * Keeps one touch controller's configuration as a byte image and translates it to and from a list
 * of described items. DecodeItems turns image bytes into item value texts and EncodeItems writes
 * the texts back and refreshes the checksum. WriteToChip, ReadFromChip and VerifyOnChip move the
 * image over the register bridge. Every path that touches item bytes asks PlaceOf for the item's
 * byte and bit, using lengths first checked by CheckedLengths or FamilyLengths. Channel items pass
 * through a ChannelRule pair that maps image bytes to indices in the settings' driver or sensor
 * map. Items come from a UI item file loaded on demand, and a ".cfg" file fills the image through
 * ReadCfgFile and LoadCfgText.
 */
#include "touch/config/BaseConfig.h"

#include <algorithm>

#include "platform/AsciiCase.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/Profile.h"
#include "platform/TextError.h"
#include "resources/MessageTable.h"
#include "touch/BaseChip.h"
#include "touch/FamilyTraits.h"
#include "touch/TextConvert.h"
#include "touch/config/BridgeConfigList.h"
#include "touch/config/CfgText.h"
#include "touch/config/ChoiceValue.h"
#include "touch/config/UiItemFile.h"

namespace {

// Message table ids passed to ThrowMessage: this one for a failed chip write, the next one for a
// failed chip read.
constexpr unsigned kMsgWriteFailed = 351;
constexpr unsigned kMsgReadFailed = 400;
// Timeout given to every ReadRegs call.
constexpr uint32_t kReadTimeoutMs = 200;
// Number of tries passed to PollByte when waiting for the written block's last byte.
constexpr int kFlagPollTries = 100;
// Cleared before a verification's reset, up to 100 times while the writes succeed.
constexpr uint32_t kResetClearAddr = 0x814E;
constexpr int kResetClearWrites = 100;
// Pause after ResetChip before anything else is sent to the chip.
constexpr uint32_t kResetSettleMs = 600;
// The bridge model that needs bridge command 18 and a read of 0x8000 after the chip's reset
// before the chip answers configuration reads (product data of the bridge maker).
constexpr uint16_t kBridgeModelReadyAfterReset = 0x0106;
// Pause between bridge command 18 and the read of kReadyReadAddr.
constexpr uint32_t kReadyCommandSettleMs = 15;
constexpr uint32_t kReadyReadAddr = 0x8000;

// The image byte of a channel number in the first `count` map entries, never beyond the map.
int32_t IndexInMap(const std::vector<int32_t>& map, size_t from, int32_t count, uint8_t byte) {
    // The search ends at the map's size or `count`, whichever is smaller; a count of zero or below
    // gives an empty range. Example: map {5,3,7}, count 2: byte 3 gives 1, and byte 7 lies past
    // the range and gives 7.
    const size_t end = std::min(map.size(), count > 0 ? static_cast<size_t>(count) : 0);
    for (size_t i = from; i < end; ++i) {
        if (map[i] == byte) return static_cast<int32_t>(i);
    }
    // With no match the byte itself comes back, so a caller cannot tell it from an index;
    // DecodeWith re-encodes to tell them apart.
    return byte;
}

// Driver items use the driver map; every other item, including one of kind None, uses the sensor
// map.
const std::vector<int32_t>& MapOf(const ChipIniSettings& s, const CConfigItem& item) {
    return ChannelOf(item) == ChannelKind::Driver ? s.DrvMap : s.SenMap;
}

int32_t MaxOf(const ChipIniSettings& s, const CConfigItem& item) {
    return ChannelOf(item) == ChannelKind::Driver ? s.DrvMaxNum : s.SenMaxNum;
}

bool IsChoice(const CConfigItem& item) { return item.ControlKind == kControlChoice; }

// The number an item's value text stands for: hexadecimal for a hexadecimal item, else
// decimal; a choice item's text that names a choice stands for the choice's index.
int32_t NumberOf(const CConfigItem& item) {
    // One parser serves both the choice lookup and the plain number, so a choice item's number is
    // read in the same base as its display.
    uint64_t (*read)(const std::string&) =
        item.DisplayKind == kDisplayHex ? ReadHexText : ReadDecimalText;
    return static_cast<int32_t>(IsChoice(item) ? ChoiceTextValue(item, item.Value, read)
                                               : read(item.Value));
}

// A width-8 item that is not a choice list and names a channel stands for a channel index.
// A channel byte that no index gives back (a byte the map does not hold where its index would
// map to another) is shown as the byte itself after this mark, and encoded as the byte; the
// number readers skip the blank.
constexpr char kRawChannelMark[] = " ";

bool IsChannelByte(const CConfigItem& item) {
    return item.Width == 8 && !IsChoice(item) && ChannelOf(item) != ChannelKind::None;
}

}  // namespace

// Case-sensitive substring test; the driver test runs first, so a name holding both marks counts
// as a driver channel.
ChannelKind ChannelOf(const CConfigItem& item) {
    if (item.Name.find("Driver_CH") != std::string::npos) return ChannelKind::Driver;
    if (item.Name.find("Sensor_CH") != std::string::npos) return ChannelKind::Sensor;
    return ChannelKind::None;
}

// Decode searches the first MaxNum entries of the map from index 0. Encode looks up an index below
// MaxNum that is also inside the map, and otherwise truncates the value to a byte. Example: DrvMap
// {4,2,0}, DrvMaxNum 3: byte 2 decodes to 1, 1 encodes to 2, and 255 encodes to 255.
const CBaseConfig::ChannelRule CBaseConfig::kWholeMapChannels = {
    [](const ChipIniSettings& s, const CConfigItem& item, uint8_t byte) {
        return IndexInMap(MapOf(s, item), 0, MaxOf(s, item), byte);
    },
    [](const ChipIniSettings& s, const CConfigItem& item, int32_t value) {
        const std::vector<int32_t>& map = MapOf(s, item);
        if (value >= 0 && value < MaxOf(s, item) && static_cast<size_t>(value) < map.size()) {
            return static_cast<uint8_t>(map[static_cast<size_t>(value)]);
        }
        return static_cast<uint8_t>(value);
    },
};

// bridge_ and settings_ are references bound from the context, so the objects behind them must
// outlive this configuration; LoadUiFile writes CFGAddr through settings_.
CBaseConfig::CBaseConfig(const ConfigContext& context)
    : bridge_(context.bridge), settings_(context.settings), context_(context) {}

CBaseConfig::~CBaseConfig() = default;

void CBaseConfig::ThrowMessage(unsigned id) {
    throw platform::TextError(resources::LoadMessageText(id));
}

// Every chip transfer, the checksum and decoding call this first, so an unusable length throws
// before any register access.
CBaseConfig::Lengths CBaseConfig::CheckedLengths(int32_t minLength, int32_t minExtLength) const {
    const int32_t main = settings_.CfgLength, ext = settings_.ExtCfgLength;
    // An extended length of 0 means no extended block; any other value must be positive and at
    // least minExtLength.
    const bool extOk = ext == 0 || (ext >= minExtLength && ext > 0);
    // The extended length is compared with kImageSize - main rather than added to main, so the sum
    // cannot overflow. Example: CfgLength 4000 with ExtCfgLength 200 throws, because 200 > 96.
    if (main < minLength || !extOk || main > kImageSize || ext > kImageSize - main) {
        throw platform::TextError(platform::Format(
            "Configuration length out of range: CfgLength %d (at least %d), ExtCfgLength %d; "
            "the configuration image holds %d bytes",
            main, minLength, ext, kImageSize));
    }
    return {main, ext};
}

std::optional<CBaseConfig::Place> CBaseConfig::PlaceOf(const CConfigItem& item, int32_t cfgAddr,
                                                       const Lengths& lengths) const {
    if (item.BitAddress < 0) return std::nullopt;
    const int64_t address = item.BitAddress / 8;
    // An address at or past cfgAddr becomes an offset from it; a smaller address is taken as an
    // offset already.
    int64_t position = address >= cfgAddr ? address - cfgAddr : address;
    // Only an offset strictly past the main length moves into the extended block. It is rebased on
    // ExtCfgAddr and placed after the main bytes, so an item at ExtCfgAddr + 3 lands at main + 3.
    if (position > lengths.main && lengths.ext != 0) {
        position = address - settings_.ExtCfgAddr + lengths.main;
    }
    // A negative offset, such as an address below ExtCfgAddr after rebasing, skips the item
    // instead of throwing.
    if (position < 0) return std::nullopt;
    const int32_t shift = item.BitAddress % 8;
    const std::string name = "Configuration item \"" + item.Name + "\" ";
    if (item.Width < 1 || item.Width > 16) {
        throw platform::TextError(name + "has a width of " + std::to_string(item.Width) + " bits");
    }
    // A narrow item must end by bit 7 of its byte, while an item of 8 to 16 bits must start on bit
    // 0. Example: width 3 at shift 6 needs bits 6 to 8 and throws.
    if (item.Width < 8 ? shift + item.Width > 8 : shift != 0) {
        throw platform::TextError(name + "crosses its byte");
    }
    // Items of 9 to 16 bits take two bytes, low byte first, as DecodeWith and EncodeWith read and
    // write them.
    const int64_t bytes = item.Width > 8 ? 2 : 1;
    if (position + bytes > kImageSize) {
        throw platform::TextError(name + "lies past the " + std::to_string(kImageSize) +
                                  "-byte configuration image");
    }
    return Place{static_cast<int32_t>(position), shift};
}

uint8_t ItemBitsAt(const CConfigItem& item, int32_t itemPosition, int32_t shift, int32_t bytes,
                   int32_t position) {
    const int32_t offset = position - itemPosition;
    // Every bit of each of a wide item's `bytes` bytes counts.
    if (item.Width >= 9) return offset >= 0 && offset < bytes ? 0xFF : 0;
    // A mask of `width` bits at `shift`. Example: width 3, shift 2 gives 0x1C; width 8 gives 0xFF.
    return offset == 0 ? static_cast<uint8_t>(((1u << item.Width) - 1) << shift) : 0;
}

std::string EncodingLossText(const std::string& block, int32_t position, uint8_t encoded,
                             uint8_t file, const CConfigItem* item) {
    return platform::Format(
        "%s byte %d (item \"%s\") would be written as 0x%02X where the file "
        "holds 0x%02X",
        block.c_str(), position, item ? item->Name.c_str() : "none", encoded, file);
}

// Uses the same FamilyLengths and CFGAddr as EncodeWith, so positions match the ones encoding
// wrote.
const CConfigItem* CBaseConfig::ItemWrittenAt(int32_t position, uint8_t bits) const {
    const Lengths lengths = FamilyLengths();
    const CConfigItem* found = nullptr;
    for (const auto& item : items_) {
        const std::optional<Place> place = PlaceOf(*item, settings_.CFGAddr, lengths);
        // Passes 2 bytes for every item; ItemBitsAt uses that count only for widths of 9 and up.
        // The loop keeps scanning, so a later item replaces an earlier one, as its write would in
        // EncodeWith.
        if (place && (ItemBitsAt(*item, place->position, place->shift, 2, position) & bits)) {
            found = item.get();
        }
    }
    return found;
}

void CBaseConfig::CheckEncodingGivesBackImage() {
    // Snapshot of the image; each path out of this method puts it back.
    const std::array<uint8_t, kImageSize> loaded = image_;
    std::array<uint8_t, kImageSize> encoded{}, expected{};
    try {
        EncodeItems();
        encoded = image_;
        // Restoring the loaded image and recomputing its checksum gives the expected bytes. Both
        // sides then share the checksum and flag bytes that UpdateChecksum sets, so those never
        // count as differences.
        image_ = loaded;
        UpdateChecksum();
        expected = image_;
    } catch (...) {
        // On any throw from encoding, the image goes back before rethrowing.
        image_ = loaded;
        throw;
    }
    image_ = loaded;
    // The blocks' bytes, no further than the image: a stated extended length below zero adds
    // none, and a sum that would pass the largest setting stops at the image's end.
    const auto length = static_cast<int32_t>(std::min<int64_t>(
        int64_t{settings_.CfgLength} + std::max(settings_.ExtCfgLength, 0), kImageSize));
    for (int32_t i = 0; i < length; ++i) {
        // The XOR holds just the differing bits, so ItemWrittenAt names an item that writes one of
        // them, not merely one sharing the byte.
        const uint8_t differ = encoded[i] ^ expected[i];
        if (differ != 0) {
            throw platform::TextError(EncodingLossText("Configuration", i, encoded[i], expected[i],
                                                       ItemWrittenAt(i, differ)));
        }
    }
}

bool CBaseConfig::VerifyOnChip(bool reset) {
    Lengths lengths{};
    try {
        // A length the image cannot hold counts as a failed verification, not an exception.
        lengths = CheckedLengths();
    } catch (const platform::TextError&) {
        return false;
    }
    if (reset) {
        // currentChip is optional; without it or without a chip, the alternate command is skipped.
        CBaseChip* chip = context_.currentChip ? context_.currentChip() : nullptr;
        if (chip) chip->SendCommandAlt();
        // Up to kResetClearWrites writes, stopping at the first one that fails; the loop has no
        // body.
        for (int i = 0; i < kResetClearWrites && bridge_.WriteByte(kResetClearAddr, 0); ++i) {
        }
        bridge_.ResetChip();
        context_.clock.SleepMs(kResetSettleMs);
        if (context_.bridgeModel && context_.bridgeModel() == kBridgeModelReadyAfterReset) {
            bridge_.SendBridgeCommand18();
            context_.clock.SleepMs(kReadyCommandSettleMs);
            // The value read is discarded; only the read itself is needed.
            bridge_.ReadByte(kReadyReadAddr);
        }
    }
    std::array<uint8_t, kImageSize> chipImage{};
    // The extended block is read into the bytes right after the main block, matching the image
    // layout.
    const auto main = static_cast<uint32_t>(lengths.main);
    if (!bridge_.ReadRegs(static_cast<uint32_t>(settings_.CFGAddr), chipImage.data(), main,
                          kReadTimeoutMs)) {
        return false;
    }
    if (lengths.ext != 0 &&
        !bridge_.ReadRegs(static_cast<uint32_t>(settings_.ExtCfgAddr), chipImage.data() + main,
                          static_cast<uint32_t>(lengths.ext), kReadTimeoutMs)) {
        return false;
    }
    const int32_t skipped =
        UpgradeRulesOf(context_.currentFamily ? context_.currentFamily() : kFamilyNone)
            .verifySkipsLeadingBytes;
    // The family's skip count wins; otherwise byte 0 is skipped only when the image's version byte
    // is 0.
    const int32_t first = skipped ? skipped : (image_[0] == 0 ? 1 : 0);
    // The loop stops at main - 3, leaving out the checksum byte (main - 2) and the flag byte (main
    // - 1). Example: main 186 compares up to byte 183.
    for (int32_t i = first; i <= lengths.main - 3; ++i) {
        if (chipImage[static_cast<size_t>(i)] != image_[static_cast<size_t>(i)]) return false;
    }
    // Set only after every compared byte matched.
    VersionReadBack = chipImage[0];
    return true;
}

int CBaseConfig::GetVersion() { return image_[0]; }

void CBaseConfig::DecodeItems() { DecodeWith(kWholeMapChannels); }

void CBaseConfig::DecodeWith(const ChannelRule& channels) {
    // The UI item file is loaded on first use; if it still yields no items, decoding returns
    // without checking lengths.
    if (items_.empty()) LoadUiFile(settings_.ScFilePath);
    if (items_.empty()) return;
    const Lengths lengths = CheckedLengths();
    for (const auto& item : items_) {
        const std::optional<Place> place = PlaceOf(*item, settings_.CFGAddr, lengths);
        if (!place) continue;
        const uint8_t* at = image_.data() + place->position;
        int32_t value;
        bool rawChannel = false;
        if (item->Width > 8) {
            // Low byte first.
            value = at[0] | (at[1] << 8);
        } else if (IsChannelByte(*item)) {
            value = channels.decode(settings_, *item, at[0]);
            // A byte the map would not give back for its index keeps its own value.
            rawChannel = channels.encode(settings_, *item, value) != at[0];
            if (rawChannel) value = at[0];
        } else if (item->Width == 8) {
            value = at[0];
        } else {
            // Shift the item's bits down and mask to its width.
            value = (at[0] >> place->shift) & ((1 << item->Width) - 1);
        }
        const std::string number =
            (rawChannel ? std::string(kRawChannelMark) : std::string()) +
            platform::Format(item->DisplayKind == kDisplayHex ? "%02X" : "%d", value);
        item->Value =
            IsChoice(*item) ? ChoiceValueText(*item, static_cast<uint64_t>(value), number) : number;
        // InitialValue takes only the first decoded value and keeps it through later decodes.
        if (item->InitialValue.empty()) item->InitialValue = item->Value;
    }
}

void CBaseConfig::EncodeItems() { EncodeWith(kWholeMapChannels); }

void CBaseConfig::EncodeWith(const ChannelRule& channels) {
    // Checked before anything is placed, so a length the family cannot use throws with the image
    // unchanged.
    const Lengths lengths = FamilyLengths();
    // Every place first, so that an item the image cannot hold changes nothing.
    std::vector<std::optional<Place>> places;
    places.reserve(items_.size());
    // Every PlaceOf runs before the first byte is written, so an item that would throw leaves the
    // image as it was.
    for (const auto& item : items_) places.push_back(PlaceOf(*item, settings_.CFGAddr, lengths));
    for (size_t i = 0; i < items_.size(); ++i) {
        if (!places[i]) continue;
        const CConfigItem& item = *items_[i];
        uint8_t* at = image_.data() + places[i]->position;
        const int32_t number = NumberOf(item);
        if (item.Width > 8) {
            at[0] = static_cast<uint8_t>(number);
            at[1] = static_cast<uint8_t>(number >> 8);
        } else if (IsChannelByte(item)) {
            // A value with the raw mark is the channel byte itself and skips the map, so a decoded
            // raw byte is written back unchanged.
            at[0] = item.Value.starts_with(kRawChannelMark)
                        ? static_cast<uint8_t>(number)
                        : channels.encode(settings_, item, number);
        } else if (item.Width == 8) {
            at[0] = static_cast<uint8_t>(number);
        } else {
            const int32_t mask = ((1 << item.Width) - 1) << places[i]->shift;
            // The byte is read, modified and written, so other items that share it keep their
            // bits. The number is masked, so high bits past the width are dropped. Example: width
            // 2, shift 4 gives mask 0x30, and number 3 sets 0x30.
            at[0] = static_cast<uint8_t>((at[0] & ~mask) | ((number << places[i]->shift) & mask));
        }
    }
    // Items may include the checksum byte, so UpdateChecksum runs last and its result wins.
    UpdateChecksum();
}

void CBaseConfig::UpdateChecksum() {
    // CheckedLengths guarantees n is at least 2, so both indexes below stay in the image.
    const int32_t n = CheckedLengths().main;
    uint8_t sum = 0;
    // Sums bytes 0 to n - 3, which leaves out the checksum byte itself and the flag byte.
    for (int32_t i = 0; i <= n - 3; ++i) sum = static_cast<uint8_t>(sum + image_[i]);
    // The negated sum makes bytes 0 to n - 2 add to 0 mod 256, which is what VerifyChecksum tests.
    // Example: a sum of 0x37 stores 0xC9.
    image_[n - 2] = static_cast<uint8_t>(-sum);
    image_[n - 1] = 1;
}

bool CBaseConfig::VerifyChecksum() {
    int32_t n = 0;
    try {
        n = CheckedLengths().main;
    } catch (const platform::TextError&) {
        return false;
    }
    uint8_t sum = 0;
    // Includes the checksum byte and excludes the flag byte.
    for (int32_t i = 0; i <= n - 2; ++i) sum = static_cast<uint8_t>(sum + image_[i]);
    return sum == 0;
}

void CBaseConfig::LoadUiFile(const std::string& path) {
    const std::optional<std::string> text = ReadUiItemText(context_.files, path);
    // A file that cannot be read leaves items, settings and the page tree untouched.
    if (!text) return;
    UiItemList list = ParseUiItems(*text);
    const int32_t cfgAddr = list.firstAddress ? *list.firstAddress : settings_.CFGAddr;
    Lengths lengths{};
    if (!list.items.empty()) {
        lengths = FamilyLengths();
        // Called only for its throws, so a malformed item throws before the profile, CFGAddr or
        // items change; the places themselves are discarded.
        for (const auto& item : list.items) PlaceOf(*item, cfgAddr, lengths);
    }
    platform::WriteProfileString(context_.files, settings_.ChipIniPath, "ConfigInfo",
                                 "UI File Name", path);
    settings_.CFGAddr = cfgAddr;
    items_ = std::move(list.items);
    if (!items_.empty()) {
        const std::string& last = items_.back()->Name;
        // A checksum item is appended unless the last item's name holds "sum", "SUM" or "Sum".
        if (last.find("sum") == std::string::npos && last.find("SUM") == std::string::npos &&
            last.find("Sum") == std::string::npos) {
            auto checksum = std::make_unique<CConfigItem>();
            checksum->Name = "Config_Chksum";
            // An absolute bit address of the checksum byte (main - 2), using the lengths checked
            // above; that check ran because the list was not empty.
            checksum->BitAddress = (cfgAddr + lengths.main - 2) * 8;
            checksum->Width = 8;
            checksum->DisplayKind = kDisplayHex;
            checksum->Page = "CheckSum";
            checksum->Group = "CheckSum";
            items_.push_back(std::move(checksum));
        }
    }
    BuildPageTree();
}

void CBaseConfig::BuildPageTree() { pages_ = BuildPages(items_); }

void CBaseConfig::ApplyChannelMap(const std::vector<int32_t>& drivers,
                                  const std::vector<int32_t>& sensors) {
    struct Count {
        // `taken` is also the index of the next list entry to try.
        size_t taken = 0;
        int32_t groupB = 0;
    } drv, sen;
    auto take = [](CConfigItem& item, const std::vector<int32_t>& list, Count& count, int32_t max,
                   bool groupB) {
        // An entry at or above max is not taken and the index stays, so this item and each later
        // item of the kind get 255.
        if (count.taken < list.size() && list[count.taken] < max) {
            item.Value = std::to_string(list[count.taken]);
            ++count.taken;
            if (groupB) ++count.groupB;
        } else {
            item.Value = "255";
        }
    };
    for (const auto& item : items_) {
        const ChannelKind kind = ChannelOf(*item);
        if (kind == ChannelKind::Driver) {
            const bool inList = drv.taken < drivers.size();
            take(*item, drivers, drv, settings_.DrvMaxNum,
                 inList && drivers[drv.taken] < settings_.DrvHalfNumber);
        } else if (kind == ChannelKind::Sensor) {
            const bool inList = sen.taken < sensors.size();
            // A sensor goes to group B when its number is odd.
            take(*item, sensors, sen, settings_.SenMaxNum, inList && sensors[sen.taken] % 2 != 0);
        }
    }
    for (const auto& item : items_) {
        // The counts are final here because the first loop has assigned every channel item.
        // Example: drivers {0,5,2} with DrvHalfNumber 4 give group B 2 and group A 1.
        const int32_t drvCount = static_cast<int32_t>(drv.taken);
        const int32_t senCount = static_cast<int32_t>(sen.taken);
        if (item->Name == "Drv_GroupA_number") item->Value = std::to_string(drvCount - drv.groupB);
        if (item->Name == "Drv_GroupB_number") item->Value = std::to_string(drv.groupB);
        if (item->Name == "Sen_GroupA_Number") item->Value = std::to_string(senCount - sen.groupB);
        if (item->Name == "Sen_GroupB_Number") item->Value = std::to_string(sen.groupB);
    }
}

bool CBaseConfig::WriteToChip(int) {
    const auto n = static_cast<uint32_t>(CheckedLengths().main);
    const auto cfgAddr = static_cast<uint32_t>(settings_.CFGAddr);
    // The sync flag byte is cleared before the block goes out; the result of this write is not
    // checked.
    bridge_.WriteByte(static_cast<uint32_t>(settings_.SynFlagAddr), 0);
    if (!bridge_.WriteRegs(cfgAddr, image_.data(), n)) ThrowMessage(kMsgWriteFailed);
    // PollByte is asked about the block's last byte (the flag UpdateChecksum sets to 1), with
    // value 0 and kFlagPollTries tries; a false result throws.
    if (!bridge_.PollByte(cfgAddr + n - 1, 0, kFlagPollTries)) ThrowMessage(kMsgWriteFailed);
    return true;
}

void CBaseConfig::ReadFromChip() {
    const Lengths lengths = CheckedLengths();
    // The reads go into a copy, so a failed read throws with image_ untouched.
    std::array<uint8_t, kImageSize> read = image_;
    const auto main = static_cast<uint32_t>(lengths.main);
    if (!bridge_.ReadRegs(static_cast<uint32_t>(settings_.CFGAddr), read.data(), main,
                          kReadTimeoutMs)) {
        ThrowMessage(kMsgReadFailed);
    }
    if (lengths.ext != 0 &&
        !bridge_.ReadRegs(static_cast<uint32_t>(settings_.ExtCfgAddr), read.data() + main,
                          static_cast<uint32_t>(lengths.ext), kReadTimeoutMs)) {
        ThrowMessage(kMsgReadFailed);
    }
    image_ = read;
}

bool CBaseConfig::ToggleItem(const std::string& key) {
    try {
        int value = 0;
        GetItemValue(key, value);
        // For a 0/1 value, 1 - value swaps the two; a missing key throws from FindItem and is
        // caught below.
        SetItemValue(key, 1 - value);
        return true;
    } catch (const platform::TextError&) {
        return false;
    }
}

bool CBaseConfig::SwapXY() { return ToggleItem("X2Y"); }

bool CBaseConfig::ReverseRun(int32_t startAddr, int32_t count) {
    const int32_t start = startAddr - settings_.CFGAddr;
    // A range outside the image gives false. A count of zero or below skips the check and reverses
    // nothing, since k stays below 1.
    if (count > 0 && (start < 0 || start > kImageSize - count)) return false;
    uint8_t* run = image_.data() + (count > 0 ? start : 0);
    int32_t k = count - 1;
    while (k >= 0 && run[k] == 0xFF) --k;
    // Example: {1,2,3,FF,FF} with count 5 gives k = 2 and {3,2,1,FF,FF}.
    if (k >= 1) std::reverse(run, run + k + 1);
    // Redecodes so the item texts follow the reordered bytes.
    DecodeItems();
    return true;
}

bool CBaseConfig::MirrorX() { return ReverseRun(settings_.DrvStartAddr, settings_.DrvMaxNum); }

bool CBaseConfig::MirrorY() { return ReverseRun(settings_.SenStartAddr, settings_.SenMaxNum); }

// Always 255 here, whatever the channel.
int CBaseConfig::FindSensorIndex(int) { return 255; }

int CBaseConfig::FindDriverIndex(int) { return 255; }

CConfigItem& CBaseConfig::FindItem(const std::string& key) {
    const std::string entry =
        platform::ReadProfileString(context_.files, settings_.ChipIniPath, "Cfg", key, "");
    std::vector<std::string> parts;
    SplitByComma(entry, parts);
    std::unique_ptr<CConfigItem>* found = nullptr;
    if (parts.size() >= 2) {
        // Example: the entry "8050,3" gives bit address 0x8050 * 8 + 3.
        const int64_t bit = int64_t{HexTextToValue(parts[0])} * 8 + DecimalTextToInt(parts[1]);
        const auto at = std::find_if(items_.begin(), items_.end(),
                                     [&](const auto& item) { return item->BitAddress == bit; });
        if (at != items_.end()) found = &*at;
    } else if (entry.empty()) {
        const auto at = std::find_if(items_.begin(), items_.end(), [&](const auto& item) {
            return platform::EqualsIgnoringCase(item->Name, key);
        });
        if (at != items_.end()) found = &*at;
    }
    if (!found) throw platform::TextError("找不到" + key);
    return **found;
}

bool CBaseConfig::GetItemValue(const std::string& key, int& value) {
    // Missing items throw from FindItem, so this never returns false.
    value = DecimalTextToInt(FindItem(key).Value);
    return true;
}

bool CBaseConfig::SetItemValue(const std::string& key, int value) {
    FindItem(key).Value = std::to_string(value);
    return true;
}

bool CBaseConfig::WritesExtendedBlock(const uint8_t*, size_t) const { return false; }

CBaseConfig::CfgFile CBaseConfig::ReadCfgFile(const std::string& path) const {
    // A header states the configuration's whole length, which may be up to the whole image:
    // the extended values that follow its body are skipped, not taken into the image.
    const bool header =
        UpgradeRulesOf(context_.currentFamily ? context_.currentFamily() : kFamilyNone)
            .configFileHasHeader;
    // After a header the extended values are only skipped: a count below zero skips none.
    const int32_t ext = header ? std::max(settings_.ExtCfgLength, 0) : settings_.ExtCfgLength;
    // Without a header, the extended values go into the image after the main block; after a
    // header, none do.
    const int32_t imageExt = header ? 0 : ext;
    const auto checkLengths = [&](int32_t main) {
        // The main length must be at least 2 and fit with the extended bytes the image takes; the
        // extended count may not be negative.
        if (main < 2 || ext < 0 || main > kImageSize - imageExt) {
            throw platform::TextError(platform::Format(
                "Configuration length out of range: CfgLength %d, ExtCfgLength %d; the "
                "configuration image holds %d bytes",
                main, ext, kImageSize));
        }
    };
    const size_t bridge = CBridgeConfigList::kBlockLength;
    CfgFile file;
    if (header) {
        // The header's values give how many follow: its body, the extended values and the
        // bridge block.
        const auto blocksAfter = [&](const std::vector<uint8_t>& first) {
            const int32_t main = HeaderStatedLength(first);
            checkLengths(main);
            // The number of values to read after the header: its body, the extended values and the
            // bridge block.
            return static_cast<size_t>(main) + static_cast<size_t>(ext) + bridge;
        };
        file.values = ReadCfgValues(context_.files, path, kCfgHeaderValues, CfgExcess::Ignore,
                                    file.path, blocksAfter);
        // Checked as the header was read; a file shorter than its header throws here.
        file.mainLength = HeaderStatedLength(file.values);
    } else {
        // Without a header, the settings' CfgLength is the main length, checked before the file is
        // read.
        checkLengths(settings_.CfgLength);
        file.values = ReadCfgValues(context_.files, path,
                                    bridge + static_cast<size_t>(settings_.CfgLength + ext),
                                    CfgExcess::Ignore, file.path);
        file.mainLength = settings_.CfgLength;
    }
    const size_t held = file.values.size();
    const auto main = static_cast<size_t>(file.mainLength);
    const size_t blocks = main + static_cast<size_t>(ext);
    if (held >= blocks) {
        // The image takes the main values plus imageExt, and the bridge block starts after both
        // blocks.
        file.imageValues = main + static_cast<size_t>(imageExt);
        file.bridgeAt = blocks;
        return file;
    }
    // Fewer values than the blocks: enough only where the chip is sent no more of the file. A
    // refusal counts the values of the blocks the file must fill.
    if (held > main || WritesExtendedBlock(file.values.data(), held)) {
        RequireCfgValues(held, blocks);
    }
    // Without a header, a file one value short of the main block is accepted when the program sets
    // that last byte. Example: CfgLength 186 and 185 values.
    const bool leavesOutFlag = !header && LastByteSetByProgram() && held + 1 == main;
    if (!leavesOutFlag) RequireCfgValues(held, main);
    // With the blocks incomplete there is no bridge block: bridgeAt equals the number of values.
    file.imageValues = file.bridgeAt = held;
    return file;
}

void CBaseConfig::LoadCfgText(const std::string& path) {
    const CfgFile file = ReadCfgFile(path);
    // Cleared first, so image bytes past the file's values are 0.
    image_.fill(0);
    std::copy_n(file.values.begin(), file.imageValues, image_.begin());
    imageLength_ = static_cast<int32_t>(file.imageValues);
    path_ = file.path;
    // Stores the file's last-write time in fileTime_.
    LastWriteTime(context_.files, file.path, fileTime_);
}

std::unique_ptr<CBaseConfig> CreateConfig(ChipFamily family, const ConfigContext& context) {
    const FamilyTraits* traits = TraitsOf(family);
    // An unknown family or no family gives the base class. A known family without a factory gives
    // nullptr.
    if (!traits) return std::make_unique<CBaseConfig>(context);
    return traits->createConfig ? traits->createConfig(context) : nullptr;
}
