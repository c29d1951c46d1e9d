/*
 * Turns a stored schema version into a writer's plan or a reader's refusal. With kOldestMigrated 2
 * and kSchemaVersion 9, a writer builds anew for 0 or 1, migrates 2 to 8, uses 9 and refuses 10 or
 * more.
 */
#include "search/index/index_schema.h"

#include "search/index/search_index.h"

namespace search {

void CheckMarkerRows(std::int64_t rows) {
    if (rows != 1)
        throw TIndexError(TIndexFault::Corrupt, "Index beschädigt: " + std::to_string(rows) + " Versionsangaben statt einer");
}

TSchemaPlan WriterPlan(const TStoredSchema &stored) {
    if (stored.version > kSchemaVersion)
        throw TIndexError(TIndexFault::Newer, kNewerIndexMessage);
    if (stored.version < kOldestMigrated)
        return TSchemaPlan::Build;
    return stored.version < kSchemaVersion ? TSchemaPlan::Migrate : TSchemaPlan::Use;
}

void CheckReadable(const TStoredSchema &stored, const std::string &notBuilt) {
    if (stored.version < kOldestMigrated)
        throw TIndexError(TIndexFault::Missing, notBuilt);
    // A newer index is still read when its readableFrom is at most 9. For example, version 11 with
    // readableFrom 3 passes.
    if (stored.version > kSchemaVersion && stored.readableFrom > kSchemaVersion)
        throw TIndexError(TIndexFault::Newer, kNewerIndexMessage);
}

}  // namespace search
