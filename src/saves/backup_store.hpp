#pragma once
// Fills a new backup with the files of save folders. A file whose bytes are
// those of its namesake in an earlier backup is not stored twice: it shares
// that file's storage (a copy-on-write clone, else a hard link; backups are
// never written after they are made). Nothing ever shares storage with a
// live save, which the game may change in place.
#include "app/result.hpp"
#include "saves/stored_files.hpp"

#include <filesystem>
#include <string>
#include <vector>

class BackupStore {
  public:
    explicit BackupStore(EarlierFiles earlier) : m_earlier(std::move(earlier)) {}

    /// Copies or shares every file below `source` into `destination`,
    /// recording each under `part` + "/" + its relative name.
    Result<void> store(const std::filesystem::path& source,
                       const std::filesystem::path& destination, const std::string& part);

    const StoredFiles& files() const { return m_files; }
    /// Total bytes of the stored files.
    uint64_t size() const;
    /// The files whose bytes were written or cloned, which must reach the
    /// disk; a hard link's bytes are on the disk already.
    const std::vector<std::filesystem::path>& to_flush() const { return m_flush; }

  private:
    Result<void> place(const std::filesystem::path& source, const std::filesystem::path& target,
                       const std::string& name);
    Result<void> copy(const std::filesystem::path& source, const std::filesystem::path& target,
                      const std::string& name, const std::optional<platform::FileStamp>& stamp);
    bool share(const EarlierFile& earlier, const std::filesystem::path& target,
               const std::string& name, const std::optional<platform::FileStamp>& seen);

    EarlierFiles m_earlier;
    StoredFiles m_files;
    std::vector<std::filesystem::path> m_flush;
};
