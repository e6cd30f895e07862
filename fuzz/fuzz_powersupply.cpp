// SPDX-License-Identifier: GPL-3.0-or-later
// The power-supply reader on folders the fuzzer builds: attribute files of any content, folders
// and symlink loops in place of files, supplies that are files or links back to the top, a top
// folder that is missing, a file or a loop. The reader must neither crash nor hang, and must read
// what a model of the same folder says: an attribute that is no readable file reads as empty.
#include "core/powersupply.h"
#include "fuzzing.h"

#include <QDir>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

using namespace quorvane;
using namespace quorvane::fuzz;
namespace fs = std::filesystem;

namespace {

constexpr std::array<const char*, 4> kAttributes{"type", "online", "status", "scope"};
// Values the reader looks for, so that the fuzzer reaches every branch without guessing them.
constexpr std::array<std::string_view, 8> kWords{"Mains", "Battery",     "USB_C",  "1",
                                                 "0",     "Discharging", "Device", "System"};

fs::path base;

struct Supply {
    bool folder = false;                          // a real folder (else a file, a link, or nothing)
    std::map<std::string, std::string> attribute; // regular files only
};

PowerState model(bool topIsFolder, const std::map<std::string, Supply>& supplies) {
    if (!topIsFolder)
        return PowerState::Mains; // no supply at all: a desktop
    bool any = false;
    bool discharging = false;
    for (const auto& entry : supplies) {
        const Supply& supply = entry.second;
        if (!supply.folder)
            continue;
        auto value = [&](const char* key) {
            const auto it = supply.attribute.find(key);
            return it == supply.attribute.end() ? QString() : latin1(it->second).left(256).trimmed();
        };
        if (value("scope") == u"Device")
            continue;
        const QString type = value("type");
        if (type == u"Mains" || type.startsWith(u"USB")) {
            any = true;
            if (value("online") == u"1")
                return PowerState::Mains;
        } else if (type == u"Battery") {
            any = true;
            discharging = discharging || value("status") == u"Discharging";
        }
    }
    if (!any)
        return PowerState::Mains;
    return discharging ? PowerState::Battery : PowerState::Unknown;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char folder[] = "/tmp/quorvane-fuzz-power-XXXXXX";
    if (::mkdtemp(folder) == nullptr)
        std::abort();
    base = folder;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    const fs::path top = base / "power_supply";
    std::error_code ec;
    fs::remove_all(top, ec);

    // The top folder itself: mostly a folder; sometimes missing, a file, dangling or a loop.
    const std::uint8_t topKind = in.take<std::uint8_t>() % 16;
    bool topIsFolder = true;
    if (topKind == 1) {
        topIsFolder = false;
    } else if (topKind == 2) {
        std::ofstream(top) << "Mains\n";
        topIsFolder = false;
    } else if (topKind == 3) {
        fs::create_symlink(base / "nowhere", top);
        topIsFolder = false;
    } else if (topKind == 4) {
        fs::create_symlink(top, top);
        topIsFolder = false;
    } else {
        fs::create_directory(top);
    }

    std::map<std::string, Supply> supplies;
    while (topIsFolder && !in.empty()) {
        const std::uint8_t op = in.take<std::uint8_t>();
        const std::string name = "s" + std::to_string((op >> 3) % 4);
        const fs::path folder = top / name;
        Supply& supply = supplies[name];
        const int kind = op % 8;
        if (kind <= 4 && !supply.folder) {
            fs::remove_all(folder, ec);
            fs::create_directory(folder);
            supply = Supply{true, {}};
        }
        const char* key = kAttributes[in.take<std::uint8_t>() % kAttributes.size()];
        const fs::path file = folder / key;
        switch (kind) {
        case 0:
        case 1:
        case 2: { // a regular file: a known word with odd blanks, or any bytes
            const std::uint8_t pick = in.take<std::uint8_t>();
            std::string value = pick < 128 ? std::string(kWords[pick % kWords.size()]) : std::string();
            value += in.takeText(40, '|');
            fs::remove_all(file, ec);
            std::ofstream(file, std::ios::binary) << value;
            supply.attribute[key] = value;
            break;
        }
        case 3: // a folder where the attribute file should be
            fs::remove_all(file, ec);
            fs::create_directory(file);
            supply.attribute.erase(key);
            break;
        case 4: // a link to itself
            fs::remove_all(file, ec);
            fs::create_symlink(key, file);
            supply.attribute.erase(key);
            break;
        case 5: // the supply is a link back to the top folder: a loop, and no attributes
            fs::remove_all(folder, ec);
            fs::create_symlink(".", folder);
            supply = Supply{};
            break;
        case 6: // the supply is a file
            fs::remove_all(folder, ec);
            std::ofstream(folder) << "Battery\n";
            supply = Supply{};
            break;
        default: // the supply is a dangling link
            fs::remove_all(folder, ec);
            fs::create_symlink("gone", folder);
            supply = Supply{};
            break;
        }
    }

    const QString path = QString::fromStdString(top.string());
    const PowerState read = readPowerSupplies(path);
    check(read == model(topIsFolder, supplies), "reads what the folder says",
          QStringLiteral("read %1, model %2").arg(int(read)).arg(int(model(topIsFolder, supplies))));
    return 0;
}
