/*
 * Loads every .tndk file in the factory store's drumkits and instruments folders. Each must load
 * with nothing written to stderr, have a sample on every layer and be read-only. Each must also
 * refuse to save in place, save under a user-store name and reload with matching instruments and
 * layer files. KitFiles sorts each folder's list by relative path, so the order of checks does not
 * depend on directory order.
 */
#include "KitTestSupport.h"

#include <algorithm>

using namespace KitTest;

namespace
{
    // Joins the store's mount point with the folder, keeps entries with the .tndk extension and
    // makes each one a file relative to the store. std::filesystem::directory_iterator throws if
    // the folder does not exist.
    std::vector<AHardwareFile> KitFiles(const AFilesystem& store, const std::string& folder)
    {
        std::vector<AHardwareFile> files;
        for (const auto& entry : std::filesystem::directory_iterator(store.GetMountInfo() + "/" + folder))
            if (entry.path().extension() == ".tndk")
                files.emplace_back(folder + "/" + entry.path().filename().string(), store);
        std::sort(files.begin(), files.end(),
                  [](const AHardwareFile& a, const AHardwareFile& b) { return a.GetRelativePath() < b.GetRelativePath(); });
        return files;
    }
}

TEST(FactoryKits, EveryShippedKitLoadsWithAllItsSamplesAndSavesAsACopy)
{
    Stores stores(TANDOR_STAGE_PROGRAM_FOLDER);
    std::vector<AHardwareFile> files = KitFiles(stores.Factory(), "drumkits");
    const std::vector<AHardwareFile> instruments = KitFiles(stores.Factory(), "instruments");
    files.insert(files.end(), instruments.begin(), instruments.end());
    // Requiring at least three files makes an empty or misplaced factory folder fail here instead
    // of passing with no checks.
    ASSERT_GE(files.size(), 3u);
    for (const AHardwareFile& file : files)
    {
        SCOPED_TRACE(file.GetRelativePath());
        std::string error;
        testing::internal::CaptureStderr();
        // stderr is captured because a missing sample is reported there. The error string carries
        // the reason when load returns null.
        KitRef kit(ADrumkit::load(file, kMsgKitLoadProgress, nullptr, nullptr, nullptr, &error));
        const std::string notes = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(kit) << error;
        EXPECT_EQ(notes, "") << "every sample is found";
        EXPECT_FALSE(kit->getWritable());
        for (unsigned i = 0; i < kit->getInstrumentList()->get_size(); ++i)
        {
            boost::shared_ptr<D2Urod::Instrument> instrument = kit->getInstrumentList()->get(i);
            // Layer slots 0 to 15 are checked. An empty slot is allowed, but a layer that is
            // present must hold its sample after loading.
            for (int slot = 0; slot < 16; ++slot)
            {
                boost::shared_ptr<D2Urod::InstrumentLayer> layer = instrument->get_layer(slot);
                if (layer)
                {
                    EXPECT_TRUE(layer->get_sample()) << instrument->get_id() << " " << slot;
                }
            }
        }

        // A factory kit is never written over; its copy on the user store reads back the same.
        EXPECT_FALSE(kit->SaveKit());
        // The kit is renamed to its own file name under drumkits on the user store, even when it
        // came from the instruments folder, and saving then succeeds.
        kit->setName(AHardwareFile("drumkits/" + file.GetFileName(), stores.User()));
        ASSERT_TRUE(kit->SaveKit());
        KitRef copy(ADrumkit::load(kit->GetFile(), BroadcastMessageId(0), nullptr, nullptr, nullptr));
        ASSERT_TRUE(copy);
        // Instruments without layers are not written.
        unsigned sounding = 0;
        for (unsigned i = 0; i < kit->getInstrumentList()->get_size(); ++i)
            sounding += kit->getInstrumentList()->get(i)->HasLayers() ? 1 : 0;
        ASSERT_EQ(copy->getInstrumentList()->get_size(), sounding);
        for (unsigned i = 0; i < kit->getInstrumentList()->get_size(); ++i)
        {
            boost::shared_ptr<D2Urod::Instrument> a = kit->getInstrumentList()->get(i);
            if (!a->HasLayers())
                continue;
            // The matching instrument is found by parsing the original's id with stoi, so every
            // layered instrument's id must be a decimal note number.
            boost::shared_ptr<D2Urod::Instrument> b = copy->InstrumentForNote(std::stoi(a->get_id()), false);
            ASSERT_TRUE(b);
            EXPECT_EQ(b->get_name(), a->get_name());
            for (int slot = 0; slot < 16; ++slot)
            {
                if (a->get_layer(slot))
                {
                    // Comparing the file of each occupied slot shows that slot positions and
                    // sample files survive the save.
                    EXPECT_EQ(b->get_layer(slot)->file(), a->get_layer(slot)->file());
                }
            }
        }
    }
}
