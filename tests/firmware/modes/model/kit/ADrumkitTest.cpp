/*
 * Tests the drum kit model ADrumkit, using KitRef and the Stores and AddLayer helpers from the kit
 * test support. Each test builds a kit, mostly through EmptyKit, which has an instrument list,
 * unlike a default-constructed ADrumkit. It fills notes with instruments and layers, then checks
 * copies, note lookups, lazy sample loading, file naming, reference counting and the debug dump.
 * Stores supplies the user and factory filesystems and writes WAV files of a chosen frame count,
 * so samples come from real files.
 */
#include "KitTestSupport.h"

#include <sstream>

using namespace KitTest;

// The copy constructor starts its own count at 1 and leaves the internal name empty. Author, info,
// the writable flag and the file carry over from the source.
TEST(ADrumkitModel, ConstructorsLeaveOneReferenceAndCopiesAreDeep)
{
    Stores stores;
    KitRef kit(EmptyKit());
    EXPECT_EQ(kit->RefCount(), 1);
    kit->setInternalName("Internal");
    kit->setAuthor("Me");
    kit->setInfo("Info");
    kit->setWritable(false);
    kit->setName(stores.UserKit("Rock.tndk"));
    boost::shared_ptr<D2Urod::Sample> sample = stores.Load(stores.Wav("deep.wav", 2000));
    boost::shared_ptr<D2Urod::InstrumentLayer> layer = AddLayer(*kit.get(), 36, 0, sample);
    layer->set_gain(2.0f);

    KitRef copy(new ADrumkit(*kit.get()));
    EXPECT_EQ(copy->RefCount(), 1);
    EXPECT_EQ(copy->getInternalName(), "");
    EXPECT_EQ(copy->getAuthor(), "Me");
    EXPECT_EQ(copy->getInfo(), "Info");
    EXPECT_FALSE(copy->getWritable());
    EXPECT_EQ(copy->GetFile(), kit->GetFile());

    // The copy holds new instrument, layer and sample objects, but its left-channel data pointer
    // equals the original's, so the audio frames themselves are shared rather than duplicated.
    boost::shared_ptr<D2Urod::Instrument> copied = copy->InstrumentForNote(36, false);
    ASSERT_TRUE(copied);
    EXPECT_NE(copied, kit->InstrumentForNote(36, false));
    boost::shared_ptr<D2Urod::InstrumentLayer> copiedLayer = copied->get_layer(0);
    ASSERT_TRUE(copiedLayer && copiedLayer->get_sample());
    EXPECT_NE(copiedLayer, layer);
    EXPECT_NE(copiedLayer->get_sample(), sample);
    EXPECT_EQ(copiedLayer->get_sample()->get_data_l(), sample->get_data_l()) << "audio data is shared";

    // Changing the copy's gain and frame window leaves the original at gain 2.0 and frames 0 to
    // 2000, which shows that the layer and sample objects are separate.
    copiedLayer->set_gain(4.0f);
    copiedLayer->get_sample()->set_start_end_frame(100, 200);
    EXPECT_FLOAT_EQ(layer->get_gain(), 2.0f);
    EXPECT_EQ(sample->get_start_frame(), 0u);
    EXPECT_EQ(sample->get_end_frame(), 2000u);
}

// Assignment takes the source's contents but not its count. AddRef raised the target to 2, and it
// stays at 2 after the assignment.
TEST(ADrumkitModel, AssignmentReplacesContentsAndKeepsTheCount)
{
    KitRef target(EmptyKit());
    target->AddRef();
    KitRef source(EmptyKit());
    source->setAuthor("Source");
    // With create set, this makes an instrument for note 5 in the source, so the assignment has
    // something to copy.
    source->InstrumentForNote(5, true);
    *target.get() = *source.get();
    EXPECT_EQ(target->RefCount(), 2);
    EXPECT_EQ(target->getAuthor(), "Source");
    ASSERT_TRUE(target->InstrumentForNote(5, false));
    EXPECT_NE(target->InstrumentForNote(5, false), source->InstrumentForNote(5, false));
    // Drops the extra reference taken above, so that only the one held by KitRef remains.
    target->ReleaseRef();
}

// With create set, InstrumentForNote makes an instrument only when the kit has an instrument list.
// A bare ADrumkit has none, so it returns null and its list stays null.
TEST(ADrumkitModel, InstrumentForNoteCreatesOnlyOnAList)
{
    KitRef bare(new ADrumkit());
    EXPECT_FALSE(bare->InstrumentForNote(36, true));
    EXPECT_EQ(bare->getInstrumentList(), nullptr);

    KitRef kit(EmptyKit());
    EXPECT_FALSE(kit->InstrumentForNote(36, false));
    // A new instrument takes the note number as its id and has an empty name and ADSR 0, 0, 1,
    // 1000. Of its five effect sends, only the third is nonzero, at 0.9, and its mute group is -1.
    boost::shared_ptr<D2Urod::Instrument> made = kit->InstrumentForNote(36, true);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->get_id(), "36");
    EXPECT_EQ(made->get_name(), "");
    EXPECT_FLOAT_EQ(made->get_attack(), 0.0f);
    EXPECT_FLOAT_EQ(made->get_decay(), 0.0f);
    EXPECT_FLOAT_EQ(made->get_sustain(), 1.0f);
    EXPECT_FLOAT_EQ(made->get_release(), 1000.0f);
    const float sends[] = {0.0f, 0.0f, 0.9f, 0.0f, 0.0f};
    for (int send = 0; send < 5; ++send)
        EXPECT_FLOAT_EQ(made->get_fx_level(send), sends[send]) << send;
    EXPECT_EQ(made->get_mute_group(), -1);
    // Repeated lookups return the same instrument. Notes -1 and 128 give null even with create
    // set, so the list ends with one entry.
    EXPECT_EQ(kit->InstrumentForNote(36, true), made);
    EXPECT_EQ(kit->InstrumentForNote(36, false), made);
    EXPECT_FALSE(kit->InstrumentForNote(-1, true));
    EXPECT_FALSE(kit->InstrumentForNote(128, true));
    EXPECT_EQ(kit->getInstrumentList()->get_size(), 1u);
}

// SetInstrumentForNote rewrites the given instrument's id to the note, so "x" becomes "40". It
// replaces whatever sat on that note and keeps the list at one entry. On a kit without a list it
// stores nothing.
TEST(ADrumkitModel, SetInstrumentForNoteAddsOrReplaces)
{
    boost::shared_ptr<D2Urod::Instrument> first(new D2Urod::Instrument("x", "First", new D2Urod::ADSR(0, 0, 1, 1000)));
    boost::shared_ptr<D2Urod::Instrument> second(new D2Urod::Instrument("y", "Second", new D2Urod::ADSR(0, 0, 1, 1000)));

    KitRef bare(new ADrumkit());
    bare->SetInstrumentForNote(first, 40);
    EXPECT_FALSE(bare->InstrumentForNote(40, false));

    KitRef kit(EmptyKit());
    kit->SetInstrumentForNote(first, 40);
    EXPECT_EQ(kit->InstrumentForNote(40, false), first);
    EXPECT_EQ(first->get_id(), "40");
    kit->SetInstrumentForNote(second, 40);
    EXPECT_EQ(kit->InstrumentForNote(40, false), second);
    EXPECT_EQ(second->get_id(), "40");
    EXPECT_EQ(kit->getInstrumentList()->get_size(), 1u);
    EXPECT_EQ(first->get_name(), "First") << "the replaced instrument lives on while held";
}

// Note 36 gets a sample in slot 3 and note 37 an empty sample in slot 0. Note 38 gets an
// instrument with no layers, and note 50 has no instrument at all.
TEST(ADrumkitModel, LayerAndSampleQueries)
{
    Stores stores;
    KitRef kit(EmptyKit());
    AddLayer(*kit.get(), 36, 3, stores.Load(stores.Wav("query.wav", 500)));
    AddLayer(*kit.get(), 37, 0, boost::shared_ptr<D2Urod::Sample>());
    kit->InstrumentForNote(38, true);

    // LayerHasSample is true only for a present layer that holds a sample. Slots 16 and -1, the
    // empty slot 0 of note 36, the sampleless layer of 37 and the missing note 50 all report
    // false.
    EXPECT_TRUE(kit->LayerHasSample(36, 3));
    EXPECT_FALSE(kit->LayerHasSample(36, 0));
    EXPECT_FALSE(kit->LayerHasSample(36, 16));
    EXPECT_FALSE(kit->LayerHasSample(36, -1));
    EXPECT_FALSE(kit->LayerHasSample(37, 0));
    EXPECT_FALSE(kit->LayerHasSample(50, 0));

    EXPECT_TRUE(kit->NoteHasLayers(36));
    EXPECT_TRUE(kit->NoteHasLayers(37));
    EXPECT_FALSE(kit->NoteHasLayers(38));
    EXPECT_FALSE(kit->NoteHasLayers(50));

    // samplesLoadedForNote reports true for note 50, which has no instrument, but false for note
    // 38, whose instrument has no layers.
    EXPECT_TRUE(kit->samplesLoadedForNote(36));
    EXPECT_FALSE(kit->samplesLoadedForNote(37));
    EXPECT_FALSE(kit->samplesLoadedForNote(38));
    EXPECT_TRUE(kit->samplesLoadedForNote(50));

    EXPECT_FALSE(kit->loadSamplesForNote(36)) << "all loaded already";
    EXPECT_FALSE(kit->loadSamplesForNote(38)) << "no layers";
    EXPECT_TRUE(kit->loadSamplesForNote(50)) << "no instrument";
}

// Four layers on note 40 name files instead of holding samples. Two name the 50000-frame WAV, one
// names a WAV that does not exist and one names a text file.
TEST(ADrumkitModel, LazyLoadingReconcilesTheFrameRange)
{
    Stores stores;
    const AHardwareFile file = stores.Wav("lazy.wav", 50000);
    KitRef kit(EmptyKit());
    boost::shared_ptr<D2Urod::InstrumentLayer> whole = AddLayer(*kit.get(), 40, 0, boost::shared_ptr<D2Urod::Sample>());
    whole->setFile(file);
    boost::shared_ptr<D2Urod::InstrumentLayer> part = AddLayer(*kit.get(), 40, 1, boost::shared_ptr<D2Urod::Sample>());
    part->setFile(file);
    part->set_start_frame(1000);
    part->set_end_frame(48000);
    boost::shared_ptr<D2Urod::InstrumentLayer> missing = AddLayer(*kit.get(), 40, 2, boost::shared_ptr<D2Urod::Sample>());
    missing->setFile(AHardwareFile("samples/nowhere.wav", stores.User()));
    boost::shared_ptr<D2Urod::InstrumentLayer> other = AddLayer(*kit.get(), 40, 3, boost::shared_ptr<D2Urod::Sample>());
    other->setFile(AHardwareFile("samples/notes.txt", stores.User()));

    testing::internal::CaptureStderr();
    EXPECT_TRUE(kit->loadSamplesForNote(40));
    const std::string errors = testing::internal::GetCapturedStderr();

    ASSERT_TRUE(whole->get_sample());
    // The layer with no frame range gets the whole file, 0 to 50000. The layer set to 1000 to
    // 48000 passes that window on to its loaded sample.
    EXPECT_EQ(whole->get_start_frame(), 0);
    EXPECT_EQ(whole->get_end_frame(), 50000);
    ASSERT_TRUE(part->get_sample());
    EXPECT_EQ(part->get_sample()->get_start_frame(), 1000u);
    EXPECT_EQ(part->get_sample()->get_end_frame(), 48000u);
    EXPECT_FALSE(missing->get_sample());
    EXPECT_FALSE(other->get_sample());
    EXPECT_NE(errors.find("nowhere.wav"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("notes.txt"), std::string::npos) << "a file of another kind is skipped quietly";
    // The two layers that stayed empty do not stop samplesLoadedForNote from reporting true, and a
    // second load returns false.
    EXPECT_TRUE(kit->samplesLoadedForNote(40));
    EXPECT_FALSE(kit->loadSamplesForNote(40));
}

TEST(ADrumkitModel, SetNameForcesTheKitExtension)
{
    Stores stores;
    struct Row
    {
        const char* given;
        const char* expected;
    } rows[] = {{"drumkits/Rock.wav", "drumkits/Rock.tndk"},
                {"drumkits/Rock", "drumkits/Rock.tndk"},
                {"drumkits/Rock.TNDK", "drumkits/Rock.tndk"},
                {"drumkits/Rock.tndk", "drumkits/Rock.tndk"},
                {"drumkits/My.Rock.kit", "drumkits/My.Rock.tndk"}};
    for (const Row& row : rows)
    {
        KitRef kit(new ADrumkit());
        kit->setName(AHardwareFile(row.given, stores.User()));
        EXPECT_EQ(kit->GetFile().GetRelativePath(), row.expected) << row.given;
        EXPECT_EQ(kit->GetFile().GetFilesystem(), stores.User());
    }
}

// The kit is held as a raw pointer here. After an AddRef and ReleaseRef pair the count is back to
// 1, and the final ReleaseRef ends the kit. The test's shared_ptr is then the only owner of the
// note 12 instrument, which keeps its id.
TEST(ADrumkitModel, TheLastReleaseDeletesTheKitButNotAnInstrumentHeldElsewhere)
{
    ADrumkit* kit = EmptyKit();
    boost::shared_ptr<D2Urod::Instrument> held = kit->InstrumentForNote(12, true);
    kit->AddRef();
    kit->ReleaseRef();
    EXPECT_EQ(kit->RefCount(), 1);
    EXPECT_GT(held.use_count(), 1);
    kit->ReleaseRef();
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_EQ(held->get_id(), "12");
}

// Streaming a kit writes a text dump between start and end markers. Each value is followed by " =
// " and a label: here list size 1, id 36 and volume 0.5, plus pointer lines for the instrument,
// the layer and the sample.
TEST(ADrumkitModel, DebugDumpNamesInstrumentsLayersAndSamples)
{
    Stores stores;
    KitRef kit(EmptyKit());
    AddLayer(*kit.get(), 36, 1, stores.Load(stores.Wav("dump.wav", 100)));
    kit->InstrumentForNote(36, false)->set_volume(0.5f);
    std::ostringstream dump;
    dump << *kit.get();
    const std::string text = dump.str();
    // rfind starting at position 0 only matches at the very start, so this checks that the dump
    // begins with the start marker.
    EXPECT_EQ(text.rfind("START OF DRUMKIT INFO\n", 0), 0u);
    EXPECT_NE(text.find("1 = instrument list size"), std::string::npos);
    EXPECT_NE(text.find(" instrument pointer"), std::string::npos);
    EXPECT_NE(text.find(" layer ptr"), std::string::npos);
    EXPECT_NE(text.find(" sample ptr"), std::string::npos);
    EXPECT_NE(text.find("36 = instrument id"), std::string::npos);
    EXPECT_NE(text.find("0.5 = instrument volume"), std::string::npos);
    EXPECT_NE(text.find("END OF DRUMKIT INFO\n\n\n\n"), std::string::npos);
}
