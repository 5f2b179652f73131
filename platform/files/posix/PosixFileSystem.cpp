#include "PosixFileSystem.h"

#include "BoundedCall.h"
#include "DrivePath.h"
#include "HexDigit.h"
#include "MountTable.h"
#include "StuckDrives.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

namespace {

// The enumeration of one directory: the reading threads' record of it, and the batch of entries
// taken from it last.
class CPosixFindState : public CFindState {
public:
    std::shared_ptr<CPlannedDirectory> pItem;
    std::vector<CEntry> batch;
    std::string names; // the batch's names
    std::size_t nNext = 0; // the next entry of the batch
    std::size_t nHanded = 0; // entries handed out since the pump last ran
};

// Inside a large directory the pump runs after this many entries even when none had to be
// waited for, so the caller keeps answering.
constexpr std::size_t kEntriesPerBatch = 1024;

} // namespace

CPosixFileSystem::CPosixFileSystem(const CDriveMap* pDriveMap) : m_pDriveMap(pDriveMap) {}

CPosixFileSystem::~CPosixFileSystem() = default;

std::optional<CPathOnDrive> CPosixFileSystem::OnDrive(std::optional<CDrivePath> parsed) const
{
    const CString* root = parsed ? DriveMap().Root(parsed->chLetter) : nullptr;
    if (!root)
        return std::nullopt;
    return CPathOnDrive{std::string(root->View()), std::move(parsed->components)};
}

int CPosixFileSystem::FindFirst(const CString& pattern, UINT attrib, CFindRecord& record)
{
    record.state.reset();
    auto dir = OnDrive(ParseDrivePattern(pattern));
    if (!dir)
        return -1;
    if (!m_pReader) {
        try {
            m_pReader = std::make_unique<CDirectoryReader>();
        } catch (const std::system_error&) {
            throw std::bad_alloc(); // no thread to be had: the system is out of resources
        }
    }
    auto state = std::make_unique<CPosixFindState>();
    state->pItem = m_pReader->Begin(*dir, attrib);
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
        if (!Pump()) {
            record.state.reset();
            return FIND_INTERRUPTED;
        }
    }
    if (state->nNext == state->batch.size()) {
        state->nNext = 0;
        switch (
            m_pReader->Take(state->pItem, state->batch, state->names, record.directory, [this] { return Pump(); })) {
        case CDirectoryReader::CNext::Entry:
            break;
        case CDirectoryReader::CNext::End:
            m_pReader->Retire(std::move(state->pItem), std::move(state->batch), std::move(state->names));
            record.state.reset();
            return -1;
        case CDirectoryReader::CNext::Interrupted:
            record.state.reset();
            return FIND_INTERRUPTED;
        }
    }
    const std::size_t n = state->nNext++;
    const CEntry& e = state->batch[n];
    ++state->nHanded;
    record.nameHash = e.nHash;
    // The names the walk files next: on from the name after this at a batch's first entry, and
    // then the one that many places on, so that each is asked for that many names beforehand.
    record.nUpcoming = 0;
    const std::size_t nAhead = record.upcoming.size();
    for (std::size_t i = n == 0 ? 1 : n + nAhead; i <= n + nAhead && i < state->batch.size(); ++i)
        if (const std::uint64_t nHash = state->batch[i].nHash)
            record.upcoming[record.nUpcoming++] = nHash;
    // In the record's own buffer: a walk allocates for a name only where the catalogue keeps it.
    record.name.SetString(state->names.data() + e.nName, static_cast<int>(e.nNameLength));
    record.attrib = e.attrib;
    record.wr_time = e.wTime;
    record.wr_date = e.wDate;
    record.size = e.size;
    record.id = e.id;
    return 0;
}

void CPosixFileSystem::ReleaseDirectories()
{
    m_pReader.reset();
}

std::vector<char> CPosixFileSystem::GetDrives()
{
    // Asked when the drives are offered: a disk plugged in since the last time is there too. The
    // mount table is read where a mount that stopped answering cannot hold the caller; without
    // an answer the drives stay as they were.
    if (!m_pDriveMap && !std::getenv("TWINLIST_DRIVES")) {
        if (auto fresh = CallBounded<CDriveMap>([] { return CDriveMap::FromMountInfo(ReadMountInfo()); },
                                                std::chrono::milliseconds(2000), pump))
            AfxSetDriveMap(*fresh);
    }
    std::vector<char> letters = DriveMap().Letters();
    // Their labels are read from now on, all at once, for the listing that follows.
    m_labelAsks.clear();
    AskLabels(letters);
    return letters;
}

namespace {

// udev writes special characters of a label as \xHH.
std::string DecodeLabel(const std::string& name)
{
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (const int nByte = name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x'
                                  ? HexByteValue(name[i + 2], name[i + 3])
                                  : -1;
            nByte >= 0) {
            out += static_cast<char>(nByte);
            i += 3;
        } else {
            out += name[i];
        }
    }
    return out;
}

// The label of the file system that holds root: the name under /dev/disk/by-label of its device.
// Where it has none, root itself, so that the drives can be told apart (the root file system
// usually has no label); nothing where root cannot be reached.
std::string ReadLabel(const std::string& root)
{
    struct stat rootStat;
    if (stat(root.c_str(), &rootStat) != 0)
        return std::string();
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/dev/disk/by-label", ec)) {
        struct stat dev;
        if (stat(e.path().c_str(), &dev) == 0 && S_ISBLK(dev.st_mode) && dev.st_rdev == rootStat.st_dev)
            return DecodeLabel(e.path().filename().string());
    }
    return root;
}

// The drives whose label is being read now: a drive that stopped answering keeps the one call
// that is in it, and is not asked again until that call returns.
CStuckDrives& DrivesReadingALabel()
{
    static CStuckDrives drives;
    return drives;
}

// How long the labels of one offering of the drives are waited for, all together.
constexpr auto kLabelTimeout = std::chrono::milliseconds(2000);

} // namespace

void CPosixFileSystem::AskLabels(const std::vector<char>& letters)
{
    m_labelDeadline = std::chrono::steady_clock::now() + kLabelTimeout;
    for (const char chLetter : letters) {
        auto pAsk = std::make_shared<CLabelAsk>();
        m_labelAsks[chLetter] = pAsk;
        const CString* root = DriveMap().Root(chLetter);
        if (!root || !DrivesReadingALabel().AddFirst(std::string(root->View()))) {
            pAsk->label.emplace(); // no drive, or one still holding an earlier call: no label
            continue;
        }
        auto read = [pAsk, root = std::string(root->View())] {
            std::string label;
            try {
                label = ReadLabel(root);
            } catch (const std::bad_alloc&) {
            }
            DrivesReadingALabel().Remove(root);
            const std::lock_guard lock(pAsk->mutex);
            pAsk->label.emplace(std::move(label));
            pAsk->done.notify_all();
        };
        RunDetached(std::move(read));
    }
}

CString CPosixFileSystem::GetVolumeLabel(char chLetter)
{
    // Every drive's label was asked for at once when the drives were offered: a drive that
    // stopped answering is listed without a label, and all of them together wait a short time.
    auto it = m_labelAsks.find(chLetter);
    if (it == m_labelAsks.end()) {
        AskLabels({chLetter});
        it = m_labelAsks.find(chLetter);
    }
    CLabelAsk& ask = *it->second;
    std::unique_lock lock(ask.mutex);
    if (!WaitPumping(lock, ask.done, m_labelDeadline, pump, [&] { return ask.label.has_value(); }))
        return {};
    return CString(*ask.label);
}
