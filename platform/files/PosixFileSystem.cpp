#include "PosixFileSystem.h"

#include "BoundedCall.h"
#include "DrivePath.h"
#include "MountTable.h"

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// The enumeration of one directory: the reading threads' record of it, and the batch of entries
// taken from it last.
class CPosixFindState : public CFindState {
public:
    std::shared_ptr<CDirectoryReader::CItem> pItem;
    std::vector<CEntry> batch;
    std::size_t nNext = 0; // the next entry of the batch
    std::size_t nHanded = 0; // entries handed out since the wait hook last ran
};

// Inside a large directory the wait hook runs after this many entries even when none had to be
// waited for, so the caller keeps answering.
constexpr std::size_t kEntriesPerBatch = 1024;

} // namespace

CPosixFileSystem::CPosixFileSystem(const CDriveMap* pDriveMap) : m_pDriveMap(pDriveMap) {}

CPosixFileSystem::~CPosixFileSystem() = default;

int CPosixFileSystem::FindFirst(const CString& pattern, UINT attrib, CFindRecord& record)
{
    record.state.reset();
    const auto parsed = ParseDrivePattern(pattern);
    const CString* root = parsed ? DriveMap().Root(parsed->chLetter) : nullptr;
    if (!root)
        return -1;
    if (!m_pReader) {
        try {
            m_pReader = std::make_unique<CDirectoryReader>();
        } catch (const std::system_error&) {
            throw std::bad_alloc(); // no thread to be had: the system is out of resources
        }
    }
    auto state = std::make_unique<CPosixFindState>();
    state->pItem = m_pReader->Begin(CDirectory{std::string(root->View()), parsed->components}, attrib);
    record.state = std::move(state);
    return FindNext(record);
}

int CPosixFileSystem::FindNext(CFindRecord& record)
{
    auto* state = dynamic_cast<CPosixFindState*>(record.state.get());
    if (!state || !m_pReader) {
        record.state.reset();
        return -1;
    }
    if (state->nHanded >= kEntriesPerBatch) {
        state->nHanded = 0;
        if (!KeepWaiting()) {
            record.state.reset();
            return FIND_INTERRUPTED;
        }
    }
    if (state->nNext == state->batch.size()) {
        state->nNext = 0;
        switch (m_pReader->Take(state->pItem, state->batch, record.directory, [this] { return KeepWaiting(); })) {
        case CDirectoryReader::CNext::Entry:
            break;
        case CDirectoryReader::CNext::End:
            record.state.reset();
            return -1;
        case CDirectoryReader::CNext::Interrupted:
            record.state.reset();
            return FIND_INTERRUPTED;
        }
    }
    CEntry& e = state->batch[state->nNext++];
    ++state->nHanded;
    record.name = std::move(e.name);
    record.attrib = e.attrib;
    record.wr_time = e.wTime;
    record.wr_date = e.wDate;
    record.size = e.size;
    record.id = e.id;
    return 0;
}

void CPosixFileSystem::ReleaseDirectories() { m_pReader.reset(); }

std::vector<char> CPosixFileSystem::GetDrives()
{
    // Asked when the drives are offered: a disk plugged in since the last time is there too. The
    // mount table is read where a mount that stopped answering cannot hold the caller; without
    // an answer the drives stay as they were.
    if (!m_pDriveMap && !std::getenv("TWINLIST_DRIVES")) {
        if (auto fresh = CallBounded<CDriveMap>([] { return CDriveMap::FromMountInfo(ReadMountInfo()); },
                                                std::chrono::milliseconds(2000), onWait))
            AfxSetDriveMap(*fresh);
    }
    return DriveMap().Letters();
}

namespace {

// udev writes special characters of a label as \xHH.
std::string DecodeLabel(const std::string& name)
{
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && std::isxdigit(static_cast<unsigned char>(name[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(name[i + 3]))) {
            out += static_cast<char>(std::stoi(name.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += name[i];
        }
    }
    return out;
}

} // namespace

CString CPosixFileSystem::GetVolumeLabel(char chLetter)
{
    const CString* root = DriveMap().Root(chLetter);
    if (!root)
        return {};
    // A drive that stopped answering is listed without a label, after a short wait.
    const auto label = CallBounded<std::string>(
        [root = std::string(root->View())] {
            struct stat rootStat;
            if (stat(root.c_str(), &rootStat) != 0)
                return std::string();
            std::error_code ec;
            for (const auto& e : std::filesystem::directory_iterator("/dev/disk/by-label", ec)) {
                struct stat dev;
                if (stat(e.path().c_str(), &dev) == 0 && S_ISBLK(dev.st_mode) && dev.st_rdev == rootStat.st_dev)
                    return DecodeLabel(e.path().filename().string());
            }
            return std::string();
        },
        std::chrono::milliseconds(2000), onWait);
    return label ? CString(*label) : CString();
}
