#pragma once

#include "engine/samples/ASampleData.h"
#include "base/files/ASampleFile.h"

#include <boost/shared_ptr.hpp>

#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace D2Urod
{
    // The process-wide cache of decoded sample data, one entry per file. Entries are keyed by
    // the file's store and its full path within the store, so two files that merely share a
    // name never share audio. Only the Sample statics use it, always holding its lock.
    class SampleCache
    {
    public:
        typedef std::pair<std::string, std::string> Key;   // store id, relative path
        typedef std::map<Key, boost::shared_ptr<ASampleData>> Map;
        typedef Map::iterator iterator;

        // Created on first use (safely, whichever thread comes first); lives until exit.
        static SampleCache* GetInstance();

        // Re-entrant.
        std::recursive_mutex& GetLock();
        iterator Find(const ASampleFile& file);
        iterator End();
        void Erase(iterator position);
        // The entry of the file, created empty when missing.
        boost::shared_ptr<ASampleData>& operator[](const ASampleFile& file);
        size_t Size() const { return m_map.size(); }

        static Key KeyOf(const ASampleFile& file);

        static SampleCache* sSampleCache;

    private:
        SampleCache();
        ~SampleCache();

        Map m_map;
        std::recursive_mutex m_lock;
    };
}
