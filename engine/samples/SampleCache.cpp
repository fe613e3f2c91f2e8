/*
 * Implements the process-wide cache of decoded sample data as a map from (store id, relative path)
 * to shared data, created on first use. The cache never locks itself: callers take the recursive
 * mutex from GetLock around Find, End, Erase and operator[].
 */
#include "engine/samples/SampleCache.h"

#include <mutex>

namespace D2Urod
{
    SampleCache* SampleCache::sSampleCache = nullptr;

    SampleCache* SampleCache::GetInstance()
    {
        static std::once_flag once;
        // call_once lets exactly one thread create the cache even when several call GetInstance at
        // once; nothing deletes it.
        std::call_once(once, [] { sSampleCache = new SampleCache(); });
        return sSampleCache;
    }

    SampleCache::SampleCache() = default;

    SampleCache::~SampleCache() = default;

    std::recursive_mutex& SampleCache::GetLock()
    {
        return m_lock;
    }

    SampleCache::Key SampleCache::KeyOf(const ASampleFile& file)
    {
        return Key(file.GetFilesystem().GetId(), file.GetRelativePath());
    }

    SampleCache::iterator SampleCache::Find(const ASampleFile& file)
    {
        return m_map.find(KeyOf(file));
    }

    SampleCache::iterator SampleCache::End()
    {
        return m_map.end();
    }

    void SampleCache::Erase(iterator position)
    {
        m_map.erase(position);
    }

    boost::shared_ptr<ASampleData>& SampleCache::operator[](const ASampleFile& file)
    {
        return m_map[KeyOf(file)];
    }
}
