// The in-memory directory of the tests: files as byte strings, faults on demand.
#include <algorithm>
#include <cstring>

#include "platform/system/dos_names.h"
#include "platform/system/file_system.h"

namespace shiplog::sys {
namespace {

bool SameDosName(const std::string& a, const std::string& b) {
  std::string x = TrimDosName(a), y = TrimDosName(b);
  return x.size() == y.size() && DosNameMatches(x, y) && x.find_first_of("*?") == std::string::npos;
}

}  // namespace

// Files hold a pointer to their directory for its faults; a file must not outlive it.
class MemoryFileSystem::MemoryFile : public File {
 public:
  MemoryFile(MemoryFileSystem& fs, std::shared_ptr<std::string> data, bool writable)
      : fs_(fs), data_(std::move(data)), writable_(writable) {}

  int ReadAt(uint64_t offset, void* buffer, size_t n, size_t& got) override {
    got = 0;
    if (offset >= data_->size()) return kErrNone;
    got = std::min<uint64_t>(n, data_->size() - offset);
    std::memcpy(buffer, data_->data() + offset, got);
    return kErrNone;
  }

  int WriteAt(uint64_t offset, const void* buffer, size_t n) override {
    if (!writable_) return kErrPathFileAccess;
    if (fs_.failWrites_ > 0) {
      --fs_.failWrites_;
      return fs_.writeError_;
    }
    uint64_t end = offset + n;
    if (end > data_->size() && fs_.UsedBytes() + (end - data_->size()) > fs_.capacity_) {
      return kErrDiskFull;
    }
    if (end > data_->size()) data_->resize(end, '\0');
    std::memcpy(data_->data() + offset, buffer, n);
    ++fs_.writes_;
    return kErrNone;
  }

  int Sync() override {
    ++fs_.syncs_;
    return kErrNone;
  }

  int Size(uint64_t& size) override {
    size = data_->size();
    return kErrNone;
  }

 private:
  MemoryFileSystem& fs_;
  std::shared_ptr<std::string> data_;
  bool writable_;
};

// What OpenFolder hands out: the folder itself stays with its directory (so that Folder can reach
// it for faults and checks); the view shares it, so it lives as long as either.
class MemoryFileSystem::FolderView : public FileSystem {
 public:
  explicit FolderView(std::shared_ptr<MemoryFileSystem> fs) : fs_(std::move(fs)) {}
  bool Exists(const std::string& name) override { return fs_->Exists(name); }
  std::vector<FileEntry> List(const std::string& pattern) override { return fs_->List(pattern); }
  int Open(const std::string& name, bool create, std::unique_ptr<File>& out) override {
    return fs_->Open(name, create, out);
  }
  int Remove(const std::string& name) override { return fs_->Remove(name); }
  int Replace(const std::string& name, const std::string& bytes) override {
    return fs_->Replace(name, bytes);
  }
  int MakeWritable(const std::string& name) override { return fs_->MakeWritable(name); }
  int SyncDirectory() override { return fs_->SyncDirectory(); }
  int OpenFolder(const std::string& name, bool create, std::unique_ptr<FileSystem>& out) override {
    return fs_->OpenFolder(name, create, out);
  }

 private:
  std::shared_ptr<MemoryFileSystem> fs_;
};

MemoryFileSystem::Entry* MemoryFileSystem::Find(const std::string& name) {
  for (Entry& e : entries_) {
    if (SameDosName(e.Name, name)) return &e;
  }
  return nullptr;
}

const MemoryFileSystem::Entry* MemoryFileSystem::Find(const std::string& name) const {
  return const_cast<MemoryFileSystem*>(this)->Find(name);
}

uint64_t MemoryFileSystem::UsedBytes() const {
  uint64_t total = 0;
  for (const Entry& e : entries_) total += e.Data->size();
  return total;
}

bool MemoryFileSystem::Exists(const std::string& name) {
  return IsPlainDosName(name) && Find(name) != nullptr;
}

std::vector<FileEntry> MemoryFileSystem::List(const std::string& pattern) {
  std::vector<FileEntry> out;
  std::string p = TrimDosName(pattern);
  if (p.empty() || p.find('/') != std::string::npos) return out;
  for (const Entry& e : entries_) {
    if (DosNameMatches(p, e.Name)) out.push_back({e.Name, e.ReadOnly});
  }
  std::sort(out.begin(), out.end(),
            [](const FileEntry& a, const FileEntry& b) { return a.Name < b.Name; });
  return out;
}

int MemoryFileSystem::Open(const std::string& name, bool create, std::unique_ptr<File>& out) {
  if (!IsPlainDosName(name) || TrimDosName(name).find_first_of("*?") != std::string::npos) {
    return kErrBadFileName;
  }
  if (openError_ != 0) return openError_;
  if (Folder(name) != nullptr) return kErrPathFileAccess;  // a folder is not a file
  Entry* e = Find(name);
  if (!e) {
    if (!create) return kErrFileNotFound;
    entries_.push_back({TrimDosName(name), std::make_shared<std::string>(), false});
    e = &entries_.back();
  }
  out = std::make_unique<MemoryFile>(*this, e->Data, !e->ReadOnly);
  return kErrNone;
}

int MemoryFileSystem::Remove(const std::string& name) {
  if (!IsPlainDosName(name)) return kErrBadFileName;
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (SameDosName(it->Name, name)) {
      entries_.erase(it);
      return kErrNone;
    }
  }
  return kErrFileNotFound;
}

int MemoryFileSystem::Replace(const std::string& name, const std::string& bytes) {
  if (!IsPlainDosName(name) || TrimDosName(name).find_first_of("*?") != std::string::npos) {
    return kErrBadFileName;
  }
  if (openError_ != 0) return openError_;
  if (Folder(name) != nullptr) return kErrPathFileAccess;
  Entry* e = Find(name);
  if (e && e->ReadOnly) return kErrPathFileAccess;
  // The new content is written whole beside the old one, so both take room until the swap.
  if (failWrites_ > 0) {
    --failWrites_;
    return writeError_;
  }
  if (UsedBytes() + bytes.size() > capacity_) return kErrDiskFull;
  ++writes_;
  ++syncs_;
  // A new string: files opened before keep the old content, as they do after a rename.
  auto data = std::make_shared<std::string>(bytes);
  // Replace syncs the directory after its rename, as the POSIX one does.
  if (e) {
    e->Data = std::move(data);
    e->NameSynced = true;
  } else {
    entries_.push_back({TrimDosName(name), std::move(data), false, true});
  }
  return kErrNone;
}

int MemoryFileSystem::SyncDirectory() {
  if (dirSyncError_ != 0) return dirSyncError_;
  ++dirSyncs_;
  for (Entry& e : entries_) e.NameSynced = true;
  return kErrNone;
}

void MemoryFileSystem::LoseUnsyncedNames() {
  std::erase_if(entries_, [](const Entry& e) { return !e.NameSynced; });
}

int MemoryFileSystem::MakeWritable(const std::string& name) {
  Entry* e = Find(name);
  if (!e) return kErrFileNotFound;
  e->ReadOnly = false;
  return kErrNone;
}

int MemoryFileSystem::OpenFolder(const std::string& name, bool create,
                                 std::unique_ptr<FileSystem>& out) {
  if (!IsPlainDosName(name) || TrimDosName(name).find_first_of("*?") != std::string::npos) {
    return kErrBadFileName;
  }
  if (openError_ != 0) return openError_;
  if (Find(name) != nullptr) return kErrPathFileAccess;  // a file of that name is in the way
  std::shared_ptr<MemoryFileSystem> folder;
  for (const FolderEntry& f : folders_) {
    if (SameDosName(f.Name, name)) folder = f.Fs;
  }
  if (!folder) {
    if (!create) return kErrPathNotFound;
    folder = std::make_shared<MemoryFileSystem>();
    folders_.push_back({TrimDosName(name), folder});
  }
  out = std::make_unique<FolderView>(std::move(folder));
  return kErrNone;
}

MemoryFileSystem* MemoryFileSystem::Folder(const std::string& name) {
  for (const FolderEntry& f : folders_) {
    if (SameDosName(f.Name, name)) return f.Fs.get();
  }
  return nullptr;
}

bool MemoryFileSystem::Contents(const std::string& name, std::string& bytes) const {
  const Entry* e = Find(name);
  if (!e) return false;
  bytes = *e->Data;
  return true;
}

void MemoryFileSystem::SetContents(const std::string& name, const std::string& bytes) {
  if (Entry* e = Find(name)) {
    *e->Data = bytes;
  } else {
    // A fixture's file was on the disk before the test: its name is durable.
    entries_.push_back({TrimDosName(name), std::make_shared<std::string>(bytes), false, true});
  }
}

void MemoryFileSystem::SetReadOnly(const std::string& name, bool readOnly) {
  if (Entry* e = Find(name)) e->ReadOnly = readOnly;
}

}  // namespace shiplog::sys
