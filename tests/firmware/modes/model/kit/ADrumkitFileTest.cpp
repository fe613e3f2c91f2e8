/*
 * Tests how ADrumkit reads and writes kit files: save and load round trips, the same text read
 * through both the TinyXML and tinyxml2 element readers, refusal of stores it may not write,
 * whole-file replacement, the blank template, revert and removal. Kits are read through ParseText
 * or ADrumkit::load over text assembled by Kit, Instrument and Layer, with progress, cancellation
 * and a per-note sample mask. Further tests cover samples that are missing, unreadable, linked out
 * of their store or FIFOs, paths that try to escape, and malformed or randomly damaged text. Such
 * input must load what it can or be refused with a message. RichKit, ExpectSameKit and Written
 * supply a full kit, a field-by-field comparison and serialised text.
 */
#include "KitTestSupport.h"

#include "base/xml/XmlFile.h"
#include "base/errors/AFileException.h"
#include "FifoSupport.h"

#include <tinyxml.h>
#include <tinyxml2.h>

#include <functional>
#include <random>

#include <unistd.h>

using namespace KitTest;

namespace
{
    // The progress test passes this id to Parse and listens on it with ProgressRecorder; other
    // tests pass id 0.
    const BroadcastMessageId kProgressId = kMsgKitLoadProgress;

    // A kit whose every instrument and layer property differs from its default: three
    // instruments, one of them with all sixteen layers.
    ADrumkit* RichKit(Stores& stores)
    {
        // The author text holds XML special characters, so a round trip also checks escaping, and
        // writable is set false so that flag is carried too.
        ADrumkit* kit = EmptyKit();
        kit->setName(stores.UserKit("Rich.tndk"));
        kit->setAuthor("Author <&> \"quoted\"");
        kit->setInfo("Info text");
        kit->setWritable(false);
        // Note 36 fills all sixteen slots so the full layer range is written and read; the other
        // two notes get two layers each.
        const int notes[] = {0, 36, 95};
        for (int n = 0; n < 3; ++n)
        {
            const int note = notes[n];
            const int layers = note == 36 ? 16 : 2;
            kit->SetInstrumentForNote(boost::shared_ptr<D2Urod::Instrument>(new D2Urod::Instrument(
                                          "x", "Pad " + std::to_string(note), new D2Urod::ADSR(0, 0, 1, 1000))),
                                      note);
            for (int slot = 0; slot < layers; ++slot)
            {
                // Every slot uses its own file of a slightly different length and its own frame
                // range, 10+slot to 2000+slot, so a layer read back into the wrong slot or with
                // the wrong frames shows as a mismatch.
                const AHardwareFile file = stores.Wav("rich" + std::to_string(note) + "_" + std::to_string(slot) + ".wav",
                                                      3000 + slot * 10);
                boost::shared_ptr<D2Urod::Sample> sample = stores.Load(file);
                sample->set_start_end_frame(static_cast<unsigned>(10 + slot), static_cast<unsigned>(2000 + slot));
                boost::shared_ptr<D2Urod::InstrumentLayer> layer = AddLayer(*kit, note, slot, sample);
                layer->set_start_velocity(0.01f * static_cast<float>(slot));
                layer->set_end_velocity(0.5f + 0.01f * static_cast<float>(slot));
                layer->set_gain(1.5f + 0.1f * static_cast<float>(slot));
                layer->set_pitch(-3.25f + static_cast<float>(slot));
                layer->set_pan_l(0.25f);
                layer->set_pan_r(0.75f);
                // Filter on at even slots and off at odd ones, so both values pass through the
                // file.
                layer->set_filter_active(slot % 2 == 0);
                layer->set_filter_cutoff(0.3f);
                layer->set_filter_resonance(0.6f);
            }
            boost::shared_ptr<D2Urod::Instrument> instrument = kit->InstrumentForNote(note, false);
            // Volume, mute, ADSR attack, trigger mode and mute group vary with the instrument's
            // index n, so instruments cannot be confused with each other.
            instrument->set_volume(0.7f + 0.01f * static_cast<float>(n));
            instrument->set_muted(n == 1);
            instrument->set_random_pitch_factor(0.125f);
            instrument->set_gain(1.25f);
            // The five effect sends get levels 0.1 to 0.5.
            for (int send = 0; send < 5; ++send)
                instrument->set_fx_level(0.1f * static_cast<float>(send + 1), send);
            instrument->set_adsr(new D2Urod::ADSR(100.0f + n, 2000.5f, 0.5f, 123456.0f));
            instrument->set_trigger_mode(n + 1);
            instrument->set_mute_group(n + 2);
        }
        return kit;
    }

    // Compares author, info, writable flag and the instrument list index by index, then all
    // sixteen slots of each instrument. An ASSERT failure returns from this helper only, so the
    // calling test carries on. Kit name and file are not compared here.
    void ExpectSameKit(ADrumkit& expected, ADrumkit& actual)
    {
        EXPECT_EQ(actual.getAuthor(), expected.getAuthor());
        EXPECT_EQ(actual.getInfo(), expected.getInfo());
        EXPECT_EQ(actual.getWritable(), expected.getWritable());
        ASSERT_NE(actual.getInstrumentList(), nullptr);
        ASSERT_EQ(actual.getInstrumentList()->get_size(), expected.getInstrumentList()->get_size());
        for (unsigned i = 0; i < expected.getInstrumentList()->get_size(); ++i)
        {
            boost::shared_ptr<D2Urod::Instrument> a = expected.getInstrumentList()->get(i);
            boost::shared_ptr<D2Urod::Instrument> b = actual.getInstrumentList()->get(i);
            SCOPED_TRACE("instrument " + a->get_id());
            EXPECT_EQ(b->get_id(), a->get_id());
            EXPECT_EQ(b->get_name(), a->get_name());
            EXPECT_FLOAT_EQ(b->get_volume(), a->get_volume());
            EXPECT_EQ(b->is_muted(), a->is_muted());
            EXPECT_FLOAT_EQ(b->get_random_pitch_factor(), a->get_random_pitch_factor());
            EXPECT_FLOAT_EQ(b->get_gain(), a->get_gain());
            for (int send = 0; send < 5; ++send)
                EXPECT_FLOAT_EQ(b->get_fx_level(send), a->get_fx_level(send));
            EXPECT_FLOAT_EQ(b->get_attack(), a->get_attack());
            EXPECT_FLOAT_EQ(b->get_decay(), a->get_decay());
            EXPECT_FLOAT_EQ(b->get_sustain(), a->get_sustain());
            EXPECT_FLOAT_EQ(b->get_release(), a->get_release());
            EXPECT_EQ(b->get_trigger_mode(), a->get_trigger_mode());
            EXPECT_EQ(b->get_mute_group(), a->get_mute_group());
            for (int slot = 0; slot < 16; ++slot)
            {
                SCOPED_TRACE("slot " + std::to_string(slot));
                boost::shared_ptr<D2Urod::InstrumentLayer> la = a->get_layer(slot);
                boost::shared_ptr<D2Urod::InstrumentLayer> lb = b->get_layer(slot);
                // A layer present on one side and absent on the other stops the comparison, since
                // the fields below need both.
                ASSERT_EQ(static_cast<bool>(lb), static_cast<bool>(la));
                if (!la)
                    continue;
                EXPECT_FLOAT_EQ(lb->get_start_velocity(), la->get_start_velocity());
                EXPECT_FLOAT_EQ(lb->get_end_velocity(), la->get_end_velocity());
                EXPECT_FLOAT_EQ(lb->get_gain(), la->get_gain());
                EXPECT_FLOAT_EQ(lb->get_pitch(), la->get_pitch());
                EXPECT_FLOAT_EQ(lb->get_pan_l(), la->get_pan_l());
                EXPECT_FLOAT_EQ(lb->get_pan_r(), la->get_pan_r());
                EXPECT_EQ(lb->is_filter_active(), la->is_filter_active());
                EXPECT_FLOAT_EQ(lb->get_filter_cutoff(), la->get_filter_cutoff());
                EXPECT_FLOAT_EQ(lb->get_filter_resonance(), la->get_filter_resonance());
                ASSERT_TRUE(lb->get_sample());
                EXPECT_EQ(lb->get_sample()->get_start_frame(), la->get_sample()->get_start_frame());
                EXPECT_EQ(lb->get_sample()->get_end_frame(), la->get_sample()->get_end_frame());
                // The layer's own frame points must mirror its sample's, and its file must match
                // the sample's file.
                EXPECT_EQ(lb->get_start_frame(), static_cast<int>(la->get_sample()->get_start_frame()));
                EXPECT_EQ(lb->get_end_frame(), static_cast<int>(la->get_sample()->get_end_frame()));
                EXPECT_EQ(static_cast<const AHardwareFile&>(lb->get_sample()->GetFile()),
                          static_cast<const AHardwareFile&>(la->get_sample()->GetFile()));
                EXPECT_EQ(lb->file(), static_cast<const AHardwareFile&>(la->get_sample()->GetFile()));
            }
        }
    }

    std::string Written(const ADrumkit& kit)
    {
        // Serialises the kit under a drumkit_info root through WriteState and prints it, so two
        // kits can be compared as text.
        TiXmlElement root("drumkit_info");
        kit.WriteState(&root);
        TiXmlPrinter printer;
        root.Accept(&printer);
        return printer.Str();
    }

    // Parses kit text held in memory on behalf of the user store.
    ADrumkit* ParseText(Stores& stores, const std::string& text, std::string* error = nullptr,
                        const bool* mask = nullptr)
    {
        // Reads from memory as if from Parsed.tndk in the user store, with broadcast id 0 and no
        // cancel callback. The optional mask and error pass through, and error messages name
        // Parsed.tndk.
        return ADrumkit::Parse(text.data(), text.size(), stores.UserKit("Parsed.tndk"), BroadcastMessageId(0), nullptr,
                               nullptr, mask, error);
    }

    std::string Layer(const AHardwareFile& file, const std::string& extra = std::string())
    {
        // The optional extra elements go before SampleFile inside the layer; the sample is named
        // by its store's id and its path relative to that store.
        return "<layer>" + extra + "<SampleFile><Filesystem><FilesystemId>" + file.GetFilesystem().GetId() +
               "</FilesystemId><FilesystemName>User</FilesystemName></Filesystem><FilePath>" +
               file.GetRelativePath() + "</FilePath></SampleFile></layer>";
    }

    std::string Kit(const std::string& instruments)
    {
        // Wraps instruments in a minimal kit named K.
        return "<drumkit_info><name>K</name><instrumentList>" + instruments + "</instrumentList></drumkit_info>";
    }

    std::string Instrument(int id, const std::string& body)
    {
        return "<instrument><id>" + std::to_string(id) + "</id>" + body + "</instrument>";
    }
}

TEST(ADrumkitFile, RoundTripThroughTheFileKeepsEveryPropertyLayerAndPad)
{
    Stores stores;
    KitRef kit(RichKit(stores));
    std::string error;
    ASSERT_TRUE(kit->SaveKit(&error)) << error;

    // Loading with the progress id still gives a kit equal to the saved one.
    KitRef loaded(ADrumkit::load(kit->GetFile(), kProgressId, nullptr, nullptr, nullptr, &error));
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(loaded->GetFile(), kit->GetFile());
    EXPECT_EQ(loaded->getInternalName(), "Rich.tndk") << "the file name is written, extension included";
    // A freshly loaded kit holds a single reference.
    EXPECT_EQ(loaded->RefCount(), 1);
    ExpectSameKit(*kit.get(), *loaded.get());

    // Saved again, the loaded kit writes the same document.
    EXPECT_EQ(Written(*loaded.get()), Written(*kit.get()));
}

TEST(ADrumkitFile, TheTwoElementReadersReadTheSameKit)
{
    Stores stores;
    KitRef kit(RichKit(stores));
    const std::string text = Written(*kit.get());

    // The same written text is parsed once into a TinyXML document and once into a tinyxml2
    // document, and each root element goes to its own load overload. Both results must match the
    // source and write the same text.
    TiXmlDocument old;
    std::string error;
    ASSERT_TRUE(XmlFile::Parse(text.data(), text.size(), old, error)) << error;
    KitRef fromTinyXml(ADrumkit::load(old.RootElement(), BroadcastMessageId(0), nullptr, nullptr, nullptr));
    ASSERT_TRUE(fromTinyXml);
    ExpectSameKit(*kit.get(), *fromTinyXml.get());

    tinyxml2::XMLDocument modern;
    ASSERT_TRUE(XmlFile::Parse(text.data(), text.size(), modern, error)) << error;
    KitRef fromTinyXml2(ADrumkit::load(modern.RootElement(), BroadcastMessageId(0), nullptr, nullptr, nullptr));
    ASSERT_TRUE(fromTinyXml2);
    ExpectSameKit(*kit.get(), *fromTinyXml2.get());
    EXPECT_EQ(Written(*fromTinyXml.get()), Written(*fromTinyXml2.get()));
}

TEST(ADrumkitFile, OnlyLayersWithSamplesAreWrittenAndTheyCloseUp)
{
    Stores stores;
    KitRef kit(EmptyKit());
    kit->setName(stores.UserKit("Gaps.tndk"));
    const AHardwareFile a = stores.Wav("gap_a.wav", 400);
    const AHardwareFile b = stores.Wav("gap_b.wav", 500);
    // Slot 1 of note 10 is left empty, note 11's only layer has no sample, and note 12 has no
    // layers. The file therefore keeps just note 10, whose slot 2 layer closes up to slot 1.
    AddLayer(*kit.get(), 10, 0, stores.Load(a));
    AddLayer(*kit.get(), 10, 2, stores.Load(b));
    AddLayer(*kit.get(), 11, 0, boost::shared_ptr<D2Urod::Sample>());
    kit->InstrumentForNote(12, true);
    ASSERT_TRUE(kit->SaveKit());

    KitRef loaded(ADrumkit::load(kit->GetFile(), BroadcastMessageId(0), nullptr, nullptr, nullptr));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->getInstrumentList()->get_size(), 1u);
    boost::shared_ptr<D2Urod::Instrument> instrument = loaded->InstrumentForNote(10, false);
    ASSERT_TRUE(instrument);
    ASSERT_TRUE(instrument->get_layer(0) && instrument->get_layer(1));
    EXPECT_FALSE(instrument->get_layer(2));
    EXPECT_EQ(instrument->get_layer(0)->file(), a);
    EXPECT_EQ(instrument->get_layer(1)->file(), b);

    // A kit whose only layer has no sample writes an empty instrument list, in the printer's
    // self-closing form.
    KitRef silent(EmptyKit());
    AddLayer(*silent.get(), 11, 0, boost::shared_ptr<D2Urod::Sample>());
    EXPECT_NE(Written(*silent.get()).find("<instrumentList />"), std::string::npos) << Written(*silent.get());
}

TEST(ADrumkitFile, SavingRefusesTheFactoryStoreAndUnmountedStores)
{
    Stores stores;
    KitRef kit(RichKit(stores));
    std::string error;

    // A factory file name is refused with a message, and nothing appears on disk.
    kit->setName(AHardwareFile("drumkits/Factory.tndk", stores.Factory()));
    EXPECT_FALSE(kit->SaveKit(&error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(kit->GetFile().GetAbsolutePath()));

    // A second store over a card folder, built only in this test, is refused the same way, and its
    // folder stays empty.
    AFilesystem::MountInfo mount;
    mount.fMountPath = stores.Root() + "/card";
    std::filesystem::create_directories(mount.fMountPath + "/drumkits");
    const AFilesystem card("card-id", "SD1", mount, std::string());
    kit->setName(AHardwareFile("drumkits/Card.tndk", card));
    error.clear();
    EXPECT_FALSE(kit->SaveKit(&error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(mount.fMountPath + "/drumkits/Card.tndk"));
}

TEST(ADrumkitFile, AFailedSaveLeavesTheOldFileAndSaysWhy)
{
    Stores stores;
    KitRef kit(RichKit(stores));
    ASSERT_TRUE(kit->SaveKit());
    const std::string before = TestSupport::ReadTextFile(kit->GetFile().GetAbsolutePath());

    // A folder standing where the file should go: the rename cannot replace it.
    KitRef blocked(RichKit(stores));
    blocked->setName(stores.UserKit("Busy.tndk"));
    std::filesystem::create_directories(blocked->GetFile().GetAbsolutePath());
    std::string error;
    // The save fails with a message, and the directory is left in place.
    EXPECT_FALSE(blocked->SaveKit(&error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(std::filesystem::is_directory(blocked->GetFile().GetAbsolutePath()));

    // Saving over an existing file replaces it whole, and leaves no temporary file behind.
    kit->setAuthor("Changed");
    ASSERT_TRUE(kit->SaveKit());
    const std::string after = TestSupport::ReadTextFile(kit->GetFile().GetAbsolutePath());
    EXPECT_NE(after, before);
    EXPECT_NE(after.find("<author>Changed</author>"), std::string::npos);
    // Busy.tndk is a directory, so only Rich.tndk counts as a regular file in the user kit folder;
    // a count of 1 shows no temporary file was left.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(stores.Root() + "/user/drumkits"))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);
}

TEST(ADrumkitFile, TheBlankTemplateGoesOnlyToWritableStores)
{
    Stores stores;
    const AHardwareFile blank = stores.UserKit("NewKit.tndk");
    // The template is written to a writable store and then read back through the loader.
    ASSERT_TRUE(ADrumkit::CreateNewDrumkitFile(blank));
    const std::string text = TestSupport::ReadTextFile(blank.GetAbsolutePath());
    // rfind with position 0 is a starts-with test: the file must begin with the template's name
    // and author.
    EXPECT_EQ(text.rfind("<drumkit_info>   <name>--New-Kit--</name>    <author>Korvath</author>", 0), 0u);
    EXPECT_NE(text.find("        <instrument>            <id>0</id>            <name>1</name>"), std::string::npos);
    EXPECT_NE(text.find("            <exclude />        </instrument>    </instrumentList>\n</drumkit_info>"),
              std::string::npos);

    KitRef kit(ADrumkit::load(blank, BroadcastMessageId(0), nullptr, nullptr, nullptr));
    ASSERT_TRUE(kit);
    EXPECT_EQ(kit->getInternalName(), "--New-Kit--");
    EXPECT_EQ(kit->GetFile().GetFileName(), "NewKit.tndk");
    EXPECT_EQ(kit->getAuthor(), "Korvath");
    EXPECT_EQ(kit->getInfo(), "Blank drumkit template");
    EXPECT_FALSE(kit->getWritable());
    // The template holds 32 instruments at notes 0 to 31, named 1 to 32, each at volume 0.8 with
    // no layers and the third effect send at 1.0; its writable flag reads false.
    ASSERT_EQ(kit->getInstrumentList()->get_size(), 32u);
    for (int note = 0; note < 32; ++note)
    {
        boost::shared_ptr<D2Urod::Instrument> instrument = kit->InstrumentForNote(note, false);
        ASSERT_TRUE(instrument) << note;
        EXPECT_EQ(instrument->get_name(), std::to_string(note + 1));
        EXPECT_FLOAT_EQ(instrument->get_volume(), 0.8f);
        EXPECT_FALSE(instrument->HasLayers());
        EXPECT_FLOAT_EQ(instrument->get_fx_level(2), 1.0f);
    }

    // A factory destination is refused, and no file appears.
    const AHardwareFile factory("drumkits/NewKit.tndk", stores.Factory());
    EXPECT_FALSE(ADrumkit::CreateNewDrumkitFile(factory));
    EXPECT_FALSE(std::filesystem::exists(factory.GetAbsolutePath()));
}

TEST(ADrumkitFile, TemplatesAreReadFromTheFactoryAndSavedToTheUserStore)
{
    Stores stores;
    // The shipped template, as the factory store holds it.
    const AHardwareFile blank = stores.UserKit("Blank.tndk");
    ASSERT_TRUE(ADrumkit::CreateNewDrumkitFile(blank));
    const AHardwareFile shipped("drumkits/NewKit.tndk", stores.Factory());
    std::filesystem::copy_file(blank.GetAbsolutePath(), shipped.GetAbsolutePath());
    const std::string original = TestSupport::ReadTextFile(shipped.GetAbsolutePath());

    KitRef kit(ADrumkit::load(shipped, BroadcastMessageId(0), nullptr, nullptr, nullptr));
    ASSERT_TRUE(kit);
    EXPECT_FALSE(kit->getWritable());
    AddLayer(*kit.get(), 0, 0, stores.Load(stores.Wav("new.wav", 100)));
    // The kit read from the factory is not writable, so saving fails and the factory file keeps
    // its text.
    EXPECT_FALSE(kit->SaveKit());
    EXPECT_EQ(TestSupport::ReadTextFile(shipped.GetAbsolutePath()), original);

    // Renamed into the user store and marked writable, it saves. The reloaded copy keeps both the
    // flag and the new sample, and the factory file is still unchanged.
    kit->setName(stores.UserKit("Mine.tndk"));
    kit->setWritable(true);
    ASSERT_TRUE(kit->SaveKit());
    KitRef mine(ADrumkit::load(kit->GetFile(), BroadcastMessageId(0), nullptr, nullptr, nullptr));
    ASSERT_TRUE(mine);
    EXPECT_TRUE(mine->getWritable());
    EXPECT_TRUE(mine->LayerHasSample(0, 0));
    EXPECT_EQ(TestSupport::ReadTextFile(shipped.GetAbsolutePath()), original);
}

TEST(ADrumkitFile, RevertRestoresTheFileAndKeepsTheReferences)
{
    Stores stores;
    KitRef kit(RichKit(stores));
    ASSERT_TRUE(kit->SaveKit());
    // A second kit built the same way is the expected state after revert, since the first one is
    // edited.
    KitRef reference(RichKit(stores));
    // The extra reference, released below, shows that Revert keeps the kit object and its
    // reference count of 2.
    kit->AddRef();

    // Author, a layer gain and a new instrument at note 50 are all undone by reading the file
    // back.
    kit->setAuthor("Edited");
    kit->InstrumentForNote(36, false)->get_layer(0)->set_gain(0.1f);
    kit->InstrumentForNote(50, true);
    EXPECT_TRUE(kit->Revert());
    EXPECT_EQ(kit->RefCount(), 2);
    EXPECT_EQ(kit->getInternalName(), "Rich.tndk");
    ExpectSameKit(*reference.get(), *kit.get());
    kit->ReleaseRef();

    // A kit whose file was never saved cannot revert: Revert returns false and the edits stay.
    KitRef lost(RichKit(stores));
    lost->setName(stores.UserKit("NeverSaved.tndk"));
    lost->setAuthor("Kept");
    EXPECT_FALSE(lost->Revert());
    EXPECT_EQ(lost->getAuthor(), "Kept");
    EXPECT_EQ(lost->getInstrumentList()->get_size(), 3u);
}

TEST(ADrumkitFile, RemoveDeletesUserFilesOnly)
{
    Stores stores;
    KitRef kit(RichKit(stores));
    ASSERT_TRUE(kit->SaveKit());
    ADrumkit::removeDrumkit(kit->GetFile());
    EXPECT_FALSE(std::filesystem::exists(kit->GetFile().GetAbsolutePath()));
    EXPECT_NO_THROW(ADrumkit::removeDrumkit(kit->GetFile())) << "a missing file is no error";

    // Factory files cannot be removed: AFileException is thrown and the file stays on disk.
    const AHardwareFile factory("drumkits/Shipped.tndk", stores.Factory());
    ASSERT_TRUE(TestSupport::WriteTextFile(factory.GetAbsolutePath(), "<drumkit_info/>"));
    EXPECT_THROW(ADrumkit::removeDrumkit(factory), AFileException);
    EXPECT_TRUE(std::filesystem::exists(factory.GetAbsolutePath()));
}

TEST(ADrumkitFile, ProgressRisesOverEverySampleAndEndsAtOne)
{
    Stores stores;
    const AHardwareFile a = stores.Wav("p_a.wav", 100);
    const AHardwareFile b = stores.Wav("p_b.wav", 100);
    // Each row lists the progress values expected while parsing: 0 first, then one step per sample
    // of each kept instrument, ending at 1. Two instruments of two layers give four steps of 0.25.
    // In the second row the instrument with id −1 is skipped, so its two layers add nothing and
    // two samples give steps of 0.5. With no samples, only 0 and 1 are sent.
    struct Row
    {
        std::string text;
        std::vector<float> expected;
    } rows[] = {
        {Kit(Instrument(1, Layer(a) + Layer(b)) + Instrument(2, Layer(a) + Layer(b))), {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}},
        {Kit(Instrument(1, Layer(a)) + Instrument(-1, Layer(a) + Layer(b)) + Instrument(3, Layer(b))),
         {0.0f, 0.5f, 1.0f}},
        {Kit(Instrument(1, "")), {0.0f, 1.0f}},
        {"<drumkit_info><name>none</name></drumkit_info>", {0.0f, 1.0f}},
    };
    for (const Row& row : rows)
    {
        ProgressRecorder recorder(kProgressId);
        KitRef kit(ADrumkit::Parse(row.text.data(), row.text.size(), stores.UserKit("P.tndk"), kProgressId, nullptr,
                                   nullptr, nullptr));
        ASSERT_TRUE(kit);
        ASSERT_EQ(recorder.fValues.size(), row.expected.size()) << row.text;
        for (size_t i = 0; i < row.expected.size(); ++i)
            EXPECT_FLOAT_EQ(recorder.fValues[i], row.expected[i]) << row.text << " at " << i;
    }
}

TEST(ADrumkitFile, ACancelledReadGivesNothing)
{
    Stores stores;
    const std::string text = Kit(Instrument(1, "") + Instrument(2, ""));
    int polls = 0;
    // The callback gets the data pointer, counts its calls in polls, and asks to cancel on the
    // second call. Parse then returns null, and polls at exactly 2 shows it stopped asking after
    // the cancel.
    auto cancelSecond = [](void* data) { return ++*static_cast<int*>(data) == 2; };
    testing::internal::CaptureStderr();
    ADrumkit* kit = ADrumkit::Parse(text.data(), text.size(), stores.UserKit("C.tndk"), BroadcastMessageId(0), &polls,
                                    cancelSecond, nullptr);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(kit, nullptr);
    EXPECT_EQ(polls, 2);
}

TEST(ADrumkitFile, ASampleMaskLeavesClearNotesForLater)
{
    Stores stores;
    const AHardwareFile file = stores.Wav("masked.wav", 6000);
    const std::string frames = "<sampleStartFrame>100</sampleStartFrame><sampleEndFrame>5000</sampleEndFrame>";
    const std::string text = Kit(Instrument(40, Layer(file, frames)) + Instrument(41, Layer(file, frames)) +
                                 Instrument(100, Layer(file, frames)));
    // Only notes marked true load samples during the parse, so note 41 loads and note 40 is left
    // clear. Note 100 loads nothing either, as the message below states.
    bool mask[ADrumkit::kSampleMaskSize] = {};
    mask[41] = true;
    KitRef kit(ParseText(stores, text, nullptr, mask));
    ASSERT_TRUE(kit);

    // The clear layer keeps its file and frame points without a sample, so loadSamplesForNote can
    // load it later and apply 100 to 5000 to the new sample.
    boost::shared_ptr<D2Urod::InstrumentLayer> clear = kit->InstrumentForNote(40, false)->get_layer(0);
    EXPECT_FALSE(clear->get_sample());
    EXPECT_EQ(clear->file(), file);
    EXPECT_EQ(clear->get_start_frame(), 100);
    EXPECT_EQ(clear->get_end_frame(), 5000);
    EXPECT_TRUE(kit->LayerHasSample(41, 0));
    EXPECT_FALSE(kit->LayerHasSample(100, 0)) << "notes above 95 load nothing when a mask is given";

    EXPECT_FALSE(kit->samplesLoadedForNote(40));
    EXPECT_TRUE(kit->loadSamplesForNote(40));
    ASSERT_TRUE(clear->get_sample());
    EXPECT_EQ(clear->get_sample()->get_start_frame(), 100u);
    EXPECT_EQ(clear->get_sample()->get_end_frame(), 5000u);

    boost::shared_ptr<D2Urod::Sample> loaded = kit->InstrumentForNote(41, false)->get_layer(0)->get_sample();
    EXPECT_EQ(loaded->get_start_frame(), 100u);
    EXPECT_EQ(loaded->get_end_frame(), 5000u);
}

TEST(ADrumkitFile, AMissingSampleLeavesItsPadSilentAndTheRestLoads)
{
    Stores stores;
    const AHardwareFile present = stores.Wav("present.wav", 300);
    // The absent file lies inside the user store but was never written.
    const AHardwareFile absent("samples/absent/gone.wav", stores.User());
    testing::internal::CaptureStderr();
    KitRef kit(ParseText(stores, Kit(Instrument(1, Layer(absent)) + Instrument(2, Layer(present)))));
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(kit);
    EXPECT_FALSE(kit->LayerHasSample(1, 0));
    EXPECT_EQ(kit->InstrumentForNote(1, false)->get_layer(0)->file(), absent) << "kept for a later load";
    EXPECT_TRUE(kit->LayerHasSample(2, 0));
    // The diagnostic written to stderr names both the note and the missing path.
    EXPECT_NE(errors.find("note 1"), std::string::npos) << errors;
    EXPECT_NE(errors.find("samples/absent/gone.wav"), std::string::npos) << errors;
}

// A sample file that is there but gives no sample (damaged, or no sample kind at all) is listed
// once, in the order met, for kit mode to name; a missing file is not, nor one a mask left for
// later until a later load fails on it. Copies and reverts carry the list.
TEST(ADrumkitFile, SamplesThatAreThereButCannotBeReadAreListedOnce)
{
    Stores stores;
    const AHardwareFile good = stores.Wav("good.wav", 300);
    const AHardwareFile text = stores.Wav("text.wav", 300);
    // text.wav is overwritten with plain text, so the file exists but holds no sample.
    ASSERT_TRUE(TestSupport::WriteTextFile(text.GetAbsolutePath(), "no sound here"));
    // notes.txt exists, but its name is not that of a sample kind.
    const AHardwareFile notes = stores.Wav("notes.txt", 300);
    const AHardwareFile masked = stores.Wav("masked.wav", 300);
    ASSERT_TRUE(TestSupport::WriteTextFile(masked.GetAbsolutePath(), "no sound here either"));
    const AHardwareFile absent("samples/absent/gone.wav", stores.User());
    // Every note but 6 is set, so only note 6's masked.wav is left for later and is not listed at
    // first.
    bool mask[ADrumkit::kSampleMaskSize];
    std::fill(std::begin(mask), std::end(mask), true);
    mask[6] = false;
    testing::internal::CaptureStderr();
    KitRef kit(ParseText(stores,
                         Kit(Instrument(1, Layer(text) + Layer(good)) + Instrument(2, Layer(absent)) +
                             Instrument(3, Layer(notes)) + Instrument(4, Layer(text)) + Instrument(6, Layer(masked))),
                         nullptr, mask));
    ASSERT_TRUE(kit);
    // Entries are listed in the order met, each once: text.wav is used at notes 1 and 4 but
    // appears once, and the missing file is not listed.
    EXPECT_EQ(std::vector<AHardwareFile>({text, notes}), kit->UnreadableSamples());
    EXPECT_TRUE(kit->SampleIsUnreadable(text));
    EXPECT_FALSE(kit->SampleIsUnreadable(good));
    EXPECT_FALSE(kit->SampleIsUnreadable(absent));
    // Loading note 6 now fails on masked.wav, which joins the end of the list.
    EXPECT_FALSE(kit->loadSamplesForNote(6));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::vector<AHardwareFile>({text, notes, masked}), kit->UnreadableSamples());

    // The copy takes the list along with the kit.
    KitRef copy(new ADrumkit(*kit.get()));
    EXPECT_EQ(kit->UnreadableSamples(), copy->UnreadableSamples());
    kit->setName(stores.UserKit("Unreadable.tndk"));
    ASSERT_TRUE(kit->SaveKit());
    stores.Wav("text.wav", 300); // mended since
    testing::internal::CaptureStderr();
    // Revert reads the file again and rebuilds the list. text.wav now reads, leaving notes.txt
    // then masked.wav, while the copy keeps its own three entries.
    ASSERT_TRUE(kit->Revert());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::vector<AHardwareFile>({notes, masked}), kit->UnreadableSamples());
    EXPECT_EQ(3u, copy->UnreadableSamples().size());
}

// A sample that failed to load (a card out, a file renamed) keeps its layer; the next save must
// write the layer back, with its file and frame points, or the kit loses it for good.
TEST(ADrumkitFile, LayersWhoseSamplesDidNotLoadAreWrittenBack)
{
    Stores stores;
    const AHardwareFile present = stores.Wav("kept.wav", 3000);
    const AHardwareFile gone("samples/card/gone.wav", stores.User());
    const AHardwareFile alsoGone("samples/card/gone2.wav", stores.User());
    // Frame points, gain and min (read back as start velocity) on the missing layers must survive
    // a save and a reload.
    const std::string frames = "<sampleStartFrame>100</sampleStartFrame><sampleEndFrame>900</sampleEndFrame>"
                               "<gain>0.5</gain><min>0.25</min>";
    testing::internal::CaptureStderr();
    KitRef kit(ParseText(stores, Kit(Instrument(1, Layer(present) + Layer(gone, frames)) +
                                     Instrument(2, Layer(alsoGone, frames)))));
    ASSERT_TRUE(kit);
    kit->setName(stores.UserKit("Missing.tndk"));
    std::string error;
    ASSERT_TRUE(kit->SaveKit(&error)) << error;
    KitRef again(ADrumkit::load(kit->GetFile(), BroadcastMessageId(0), nullptr, nullptr, nullptr, &error));
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(again) << error;

    // The present sample at note 1 slot 0 loads; its missing neighbour stays at slot 1.
    EXPECT_TRUE(again->LayerHasSample(1, 0));
    struct Case
    {
        int note;
        int slot;
        AHardwareFile file;
    };
    for (const Case& c : {Case{1, 1, gone}, Case{2, 0, alsoGone}})
    {
        SCOPED_TRACE(c.note);
        boost::shared_ptr<D2Urod::Instrument> instrument = again->InstrumentForNote(c.note, false);
        ASSERT_TRUE(instrument) << "a pad whose samples are all missing is kept";
        boost::shared_ptr<D2Urod::InstrumentLayer> layer = instrument->get_layer(c.slot);
        ASSERT_TRUE(layer);
        EXPECT_FALSE(layer->get_sample());
        EXPECT_EQ(layer->file(), c.file);
        EXPECT_EQ(layer->get_start_frame(), 100);
        EXPECT_EQ(layer->get_end_frame(), 900);
        EXPECT_FLOAT_EQ(layer->get_gain(), 0.5f);
        EXPECT_FLOAT_EQ(layer->get_start_velocity(), 0.25f);
    }
    // Saving the reloaded kit writes the same document as the first save, so a second round trip
    // loses nothing more.
    EXPECT_EQ(Written(*again.get()), Written(*kit.get()));
}

// Samples and kits are read only from regular files inside their store: a link to a file
// elsewhere is refused, and a FIFO neither hangs the reader nor is read.
TEST(ADrumkitFile, LinksOutOfTheStoreAndFifosAreNotRead)
{
    Stores stores;
    const AHardwareFile real = stores.Wav("real.wav", 500);
    // The links and the FIFO are made directly in the user store's sample folder.
    const std::string samples = std::filesystem::path(real.GetAbsolutePath()).parent_path().string();
    const std::string outside = stores.Root() + "/outside.wav";
    std::filesystem::copy_file(real.GetAbsolutePath(), outside);
    // s.wav links to a copy outside the store and must be refused; alias.wav links by a relative
    // name to real.wav in the same folder and loads.
    ASSERT_EQ(::symlink(outside.c_str(), (samples + "/s.wav").c_str()), 0);
    ASSERT_EQ(::symlink("real.wav", (samples + "/alias.wav").c_str()), 0);
    // p.wav is a FIFO; the parse below runs inside EndsWithoutWaitingOn with that path, which must
    // return true.
    ASSERT_TRUE(TestSupport::MakeFifo(samples + "/p.wav"));
    const std::string folder = real.GetRelativeDirectory() + "/";
    const AHardwareFile link(folder + "s.wav", stores.User());
    const AHardwareFile alias(folder + "alias.wav", stores.User());
    const AHardwareFile fifo(folder + "p.wav", stores.User());

    KitRef kit;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(TestSupport::EndsWithoutWaitingOn(samples + "/p.wav", [&] {
        kit.reset(ParseText(stores, Kit(Instrument(1, Layer(link)) + Instrument(2, Layer(fifo)) +
                                        Instrument(3, Layer(alias)))));
    }));
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(kit);
    EXPECT_FALSE(kit->LayerHasSample(1, 0));
    EXPECT_FALSE(kit->LayerHasSample(2, 0));
    EXPECT_TRUE(kit->LayerHasSample(3, 0));
    EXPECT_EQ(kit->InstrumentForNote(2, false)->get_layer(0)->file(), fifo) << "kept for a later load";

    // The kit files themselves.
    const std::string kits = stores.Root() + "/user/drumkits";
    std::filesystem::create_directories(kits);
    // Linked.tndk points at a kit file outside the store and Fifo.tndk is a FIFO; both loads must
    // fail with the same could-not-be-read message.
    ASSERT_TRUE(TestSupport::WriteTextFile(stores.Root() + "/elsewhere.tndk", Kit(Instrument(1, Layer(real)))));
    ASSERT_EQ(::symlink((stores.Root() + "/elsewhere.tndk").c_str(), (kits + "/Linked.tndk").c_str()), 0);
    ASSERT_TRUE(TestSupport::MakeFifo(kits + "/Fifo.tndk"));
    for (const char* name : {"Linked.tndk", "Fifo.tndk"})
    {
        std::string error;
        KitRef refused;
        testing::internal::CaptureStderr();
        // Both loads run under EndsWithoutWaitingOn with Fifo.tndk's path.
        ASSERT_TRUE(TestSupport::EndsWithoutWaitingOn(kits + "/Fifo.tndk", [&] {
            refused.reset(ADrumkit::load(stores.UserKit(name), BroadcastMessageId(0), nullptr, nullptr, nullptr, &error));
        }));
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(refused) << name;
        EXPECT_EQ(error, std::string(name) + " could not be read.");
    }
}

TEST(ADrumkitFile, SamplePathsNeverLeaveTheirStore)
{
    Stores stores;
    // A real sample beside the user store that escaping paths would reach.
    const AHardwareFile inside = stores.Wav("escape.wav", 200);
    const std::string outside = stores.Root() + "/outside.wav";
    std::filesystem::copy_file(inside.GetAbsolutePath(), outside);
    // Each path would reach outside.wav or the store itself: parent steps, backslash separators,
    // absolute and double-slash paths, or a bare folder.
    const std::string paths[] = {"../outside.wav", "samples/../../outside.wav", "./../outside.wav",
                                 "samples\\..\\..\\outside.wav", "/" + outside, "//" + outside, "samples/..", ".."};
    for (const std::string& path : paths)
    {
        const std::string layer = "<layer><SampleFile><Filesystem><FilesystemId>" + stores.User().GetId() +
                                  "</FilesystemId></Filesystem><FilePath>" + path + "</FilePath></SampleFile></layer>";
        testing::internal::CaptureStderr();
        KitRef kit(ParseText(stores, Kit(Instrument(3, layer) + Instrument(4, Layer(inside)))));
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(kit) << path;
        boost::shared_ptr<D2Urod::InstrumentLayer> read = kit->InstrumentForNote(3, false)->get_layer(0);
        EXPECT_FALSE(read->get_sample()) << path;
        const std::string kept = read->file().GetRelativePath();
        // Whatever path the layer keeps is empty or has no parent step and no leading slash, so a
        // later load cannot escape either. Note 4 beside it loads, and loadSamplesForNote(3)
        // fails.
        EXPECT_TRUE(kept.empty() || (kept.find("..") == std::string::npos && kept.front() != '/')) << path << " -> "
                                                                                                  << kept;
        EXPECT_TRUE(kit->LayerHasSample(4, 0)) << path;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(kit->loadSamplesForNote(3)) << path;
        testing::internal::GetCapturedStderr();
    }
}

TEST(ADrumkitFile, FilesThatAreNotKitsAreRefusedWithTheirText)
{
    Stores stores;
    // Empty text, non-XML text, a different root, a root cut short, stray leading bytes before an
    // unclosed tag, and mismatched tags are all refused with the same message naming the file.
    const char* texts[] = {"", "not xml at all", "<Pattern><name>x</name></Pattern>", "<drumkit_info><name>x",
                           "\xEF\xBB\xBF<drumkit_info", "<a><b></a>"};
    for (const char* text : texts)
    {
        std::string error;
        KitRef kit(ParseText(stores, text, &error));
        EXPECT_FALSE(kit) << text;
        EXPECT_EQ(error, "Parsed.tndk is not a kit file.") << text;
    }

    std::string error;
    // A file that does not exist fails with could-not-be-read instead.
    KitRef missing(ADrumkit::load(stores.UserKit("Missing.tndk"), BroadcastMessageId(0), nullptr, nullptr, nullptr,
                                  &error));
    EXPECT_FALSE(missing);
    EXPECT_EQ(error, "Missing.tndk could not be read.");

    // Five thousand nested roots must be refused without the parse failing in any other way.
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<drumkit_info>";
    KitRef nested(ParseText(stores, deep, &error));
    EXPECT_FALSE(nested);
}

TEST(ADrumkitFile, MalformedKitsLoadWhatTheyCan)
{
    Stores stores;
    const AHardwareFile wav = stores.Wav("malformed.wav", 1000);
    std::string twentyLayers;
    for (int i = 0; i < 20; ++i)
        twentyLayers += Layer(wav, "<gain>" + std::to_string(i) + "</gain>");
    std::string manyInstruments;
    for (int i = 0; i < 1000; ++i)
        manyInstruments += "<instrument><id>-1</id></instrument>";
    // A thousand instruments with id −1 come before the only valid one at note 5. The reader stops
    // after a thousand instruments, so note 5 is never reached and the list stays empty.
    manyInstruments += Instrument(5, "");
    // Three instruments with one layer each; the two truncated rows cut this text short at
    // different points.
    const std::string complete = Kit(Instrument(1, "<name>one</name>" + Layer(wav)) +
                                     Instrument(2, "<name>two</name>" + Layer(wav)) +
                                     Instrument(3, "<name>three</name>" + Layer(wav)));

    // Each row's text must give a kit, which the row's own check then inspects; stderr is captured
    // around each parse.
    struct Row
    {
        const char* what;
        std::string text;
        std::function<void(ADrumkit&)> check;
    } rows[] = {
        {"bare root", "<drumkit_info/>",
         [](ADrumkit& kit) {
             // A bare root gives the defaults for author, info and writable, an empty name, and an
             // instrument list that exists but is empty.
             EXPECT_EQ(kit.getAuthor(), "undefined author");
             EXPECT_EQ(kit.getInfo(), "defaultInfo");
             EXPECT_TRUE(kit.getWritable());
             EXPECT_EQ(kit.getInternalName(), "");
             ASSERT_NE(kit.getInstrumentList(), nullptr);
             EXPECT_EQ(kit.getInstrumentList()->get_size(), 0u);
         }},
        {"empty values", "<drumkit_info><author/><info></info><writable/></drumkit_info>",
         [](ADrumkit& kit) {
             EXPECT_EQ(kit.getAuthor(), "undefined author");
             EXPECT_TRUE(kit.getWritable());
         }},
        {"writable spelt otherwise", "<drumkit_info><writable>TRUE</writable></drumkit_info>",
         [](ADrumkit& kit) { EXPECT_FALSE(kit.getWritable()); }},
        {"ids", Kit("<instrument><name>none</name></instrument>" + Instrument(-1, "") + Instrument(-7, "") +
                    Instrument(128, "") + Instrument(100000, "") +
                    "<instrument><id>abc</id><name>letters</name></instrument>" +
                    "<instrument><id>12xyz</id><name>digits</name></instrument>"),
         [](ADrumkit& kit) {
             // An id that holds no number is a missing one: skipped, never taken as note 0.
             EXPECT_EQ(kit.getInstrumentList()->get_size(), 1u);
             EXPECT_FALSE(kit.InstrumentForNote(0, false));
             // Of the seven instruments only 12xyz survives, read as 12; no id, −1, −7, 128 and
             // 100000 are skipped like abc.
             ASSERT_TRUE(kit.InstrumentForNote(12, false));
             EXPECT_EQ(kit.InstrumentForNote(12, false)->get_name(), "digits");
         }},
        {"duplicate ids", Kit(Instrument(7, "<name>first</name>") + Instrument(7, "<name>second</name>")),
         [](ADrumkit& kit) {
             // A repeated id leaves one instrument holding the later definition.
             EXPECT_EQ(kit.getInstrumentList()->get_size(), 1u);
             EXPECT_EQ(kit.InstrumentForNote(7, false)->get_name(), "second");
         }},
        {"twenty layers", Kit(Instrument(9, twentyLayers)),
         [](ADrumkit& kit) {
             boost::shared_ptr<D2Urod::Instrument> instrument = kit.InstrumentForNote(9, false);
             // Only the first sixteen of twenty layers are kept, slot i carrying gain i.
             for (int slot = 0; slot < 16; ++slot)
             {
                 ASSERT_TRUE(instrument->get_layer(slot)) << slot;
                 EXPECT_FLOAT_EQ(instrument->get_layer(slot)->get_gain(), static_cast<float>(slot));
             }
         }},
        {"a thousand instruments at most", Kit(manyInstruments),
         [](ADrumkit& kit) { EXPECT_EQ(kit.getInstrumentList()->get_size(), 0u); }},
        {"values out of range",
         Kit(Instrument(20, "<volume>-3</volume><Sustain>7</Sustain><Attack>inf</Attack><Release>nan</Release>"
                            "<trigger_mode>9</trigger_mode><muteGroup>-5</muteGroup><VerbSend>4</VerbSend>"
                            "<gain>-2</gain>" +
                                Layer(wav, "<min>nan</min><max>2</max><pitch>99</pitch><pan_L>-1</pan_L>"
                                           "<filterCutoff>1e9</filterCutoff><sampleStartFrame>-5</sampleStartFrame>"
                                           "<sampleEndFrame>99999999999</sampleEndFrame>"))),
         [](ADrumkit& kit) {
             boost::shared_ptr<D2Urod::Instrument> instrument = kit.InstrumentForNote(20, false);
             // Out-of-range values are clamped or replaced. Volume −3 gives 0, sustain 7 gives 1,
             // attack inf gives 0 and release nan gives 1000. Trigger mode 9 gives 0, mute group
             // −5 gives −1, send 4 gives 1 and gain −2 gives 0.
             EXPECT_FLOAT_EQ(instrument->get_volume(), 0.0f);
             EXPECT_FLOAT_EQ(instrument->get_sustain(), 1.0f);
             EXPECT_FLOAT_EQ(instrument->get_attack(), 0.0f);
             EXPECT_FLOAT_EQ(instrument->get_release(), 1000.0f);
             EXPECT_EQ(instrument->get_trigger_mode(), 0);
             EXPECT_EQ(instrument->get_mute_group(), -1);
             EXPECT_FLOAT_EQ(instrument->get_fx_level(0), 1.0f);
             EXPECT_FLOAT_EQ(instrument->get_gain(), 0.0f);
             boost::shared_ptr<D2Urod::InstrumentLayer> layer = instrument->get_layer(0);
             // Layer values are held in range too. min nan gives 0, max 2 gives 1, pitch 99 gives
             // 24, pan −1 gives 0 and cutoff 1e9 gives 1. Frames −5 and 99999999999 are held to
             // the 1000-frame sample.
             EXPECT_FLOAT_EQ(layer->get_start_velocity(), 0.0f);
             EXPECT_FLOAT_EQ(layer->get_end_velocity(), 1.0f);
             EXPECT_FLOAT_EQ(layer->get_pitch(), 24.0f);
             EXPECT_FLOAT_EQ(layer->get_pan_l(), 0.0f);
             EXPECT_FLOAT_EQ(layer->get_filter_cutoff(), 1.0f);
             ASSERT_TRUE(layer->get_sample());
             EXPECT_EQ(layer->get_sample()->get_start_frame(), 0u);
             EXPECT_EQ(layer->get_sample()->get_end_frame(), 1000u);
         }},
        {"wrong types", Kit(Instrument(21, "<volume>loud</volume><isMuted>yes</isMuted>" +
                                               Layer(wav, "<gain><b>2</b></gain><filterActive>1</filterActive>"))),
         [](ADrumkit& kit) {
             boost::shared_ptr<D2Urod::Instrument> instrument = kit.InstrumentForNote(21, false);
             EXPECT_FLOAT_EQ(instrument->get_volume(), 1.0f);   // no number: the default, not silence
             // Text that is not a boolean reads as false, as yes for muted and 1 for filterActive;
             // a gain holding an element does not stop the sample loading.
             EXPECT_FALSE(instrument->is_muted());
             EXPECT_FALSE(instrument->get_layer(0)->is_filter_active());
             EXPECT_TRUE(instrument->get_layer(0)->get_sample());
         }},
        {"layer defaults from the instrument",
         Kit(Instrument(22, "<pan_L>0.2</pan_L><pan_R>0.8</pan_R><filterCutoff>0.4</filterCutoff>"
                            "<filterResonance>0.3</filterResonance>" +
                                Layer(wav) + Layer(wav, "<pan_L>0.9</pan_L>"))),
         [](ADrumkit& kit) {
             boost::shared_ptr<D2Urod::Instrument> instrument = kit.InstrumentForNote(22, false);
             // Pan and filter values on the instrument become defaults for its layers, and a
             // layer's own value wins, as pan_L 0.9 on slot 1.
             EXPECT_FLOAT_EQ(instrument->get_layer(0)->get_pan_l(), 0.2f);
             EXPECT_FLOAT_EQ(instrument->get_layer(0)->get_pan_r(), 0.8f);
             EXPECT_FLOAT_EQ(instrument->get_layer(0)->get_filter_cutoff(), 0.4f);
             EXPECT_FLOAT_EQ(instrument->get_layer(0)->get_filter_resonance(), 0.3f);
             EXPECT_FLOAT_EQ(instrument->get_layer(1)->get_pan_l(), 0.9f);
         }},
        {"plain layer defaults", Kit(Instrument(23, Layer(wav))),
         [](ADrumkit& kit) {
             boost::shared_ptr<D2Urod::InstrumentLayer> layer = kit.InstrumentForNote(23, false)->get_layer(0);
             // With nothing given: pan 0.5, cutoff 1, resonance 0, filter off and the fifth effect
             // send at 1.
             EXPECT_FLOAT_EQ(layer->get_pan_l(), 0.5f);
             EXPECT_FLOAT_EQ(layer->get_filter_cutoff(), 1.0f);
             EXPECT_FLOAT_EQ(layer->get_filter_resonance(), 0.0f);
             EXPECT_FALSE(layer->is_filter_active());
             EXPECT_FLOAT_EQ(kit.InstrumentForNote(23, false)->get_fx_level(4), 1.0f);
         }},
        {"layer without sample node or of another kind",
         Kit(Instrument(24, "<layer><gain>2</gain></layer>" +
                                Layer(AHardwareFile("samples/song.mp3", wav.GetFilesystem())))),
         [](ADrumkit& kit) {
             boost::shared_ptr<D2Urod::Instrument> instrument = kit.InstrumentForNote(24, false);
             // A layer with no SampleFile and one naming an mp3 are both kept without samples; the
             // first keeps an empty path.
             ASSERT_TRUE(instrument->get_layer(0) && instrument->get_layer(1));
             EXPECT_FALSE(instrument->get_layer(0)->get_sample());
             EXPECT_TRUE(instrument->get_layer(0)->file().GetRelativePath().empty());
             EXPECT_FALSE(instrument->get_layer(1)->get_sample());
         }},
        {"unknown version and elements",
         "<drumkit_info version=\"99\"><formatVersion>7</formatVersion><future><x/></future><name>N</name>"
         "<instrumentList>text<!-- comment --><other/>" +
             Instrument(25, "<unknown>1</unknown>" + Layer(wav)) + "</instrumentList></drumkit_info>",
         [](ADrumkit& kit) {
             // An unknown version attribute, unknown elements, stray text and comments are all
             // ignored.
             EXPECT_EQ(kit.getInternalName(), "N");
             EXPECT_TRUE(kit.LayerHasSample(25, 0));
         }},
        // A cut-short file loads what it can, read-only: a save in place would lose the rest.
        {"truncated inside the third instrument", complete.substr(0, complete.find("<name>three")),
         [](ADrumkit& kit) {
             // Cut inside the third instrument, the first two load and the kit is marked damaged
             // and read-only.
             EXPECT_EQ(kit.getInstrumentList()->get_size(), 2u);
             EXPECT_TRUE(kit.LayerHasSample(1, 0));
             EXPECT_TRUE(kit.LayerHasSample(2, 0));
             EXPECT_TRUE(kit.IsDamaged());
             EXPECT_FALSE(kit.getWritable());
         }},
        {"truncated inside a tag", complete.substr(0, complete.size() - 10),
         [](ADrumkit& kit) {
             // Cut inside the closing tags, all three instruments load, but the kit is still
             // damaged and read-only.
             EXPECT_EQ(kit.getInstrumentList()->get_size(), 3u);
             EXPECT_TRUE(kit.IsDamaged());
             EXPECT_FALSE(kit.getWritable());
         }},
        {"complete", complete,
         [](ADrumkit& kit) {
             // The whole text loads undamaged and writable, so the two rows above differ only in
             // being cut.
             EXPECT_FALSE(kit.IsDamaged());
             EXPECT_TRUE(kit.getWritable());
         }},
    };
    for (Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        std::string error;
        testing::internal::CaptureStderr();
        KitRef kit(ParseText(stores, row.text, &error));
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(kit) << error;
        row.check(*kit.get());
    }
}

TEST(ADrumkitFile, DamagedBytesNeverCrashTheReaders)
{
    Stores stores;
    KitRef kit(RichKit(stores));
    // The written RichKit, with an XML declaration before it, is damaged 600 times from a fixed
    // seed, so every run sees the same damage.
    const std::string text = "<?xml version=\"1.0\"?>" + Written(*kit.get());
    // No sample is loaded: the mask leaves every note clear.
    const bool mask[ADrumkit::kSampleMaskSize] = {};
    std::mt19937 random(18);
    std::uniform_int_distribution<size_t> position(0, text.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    int loaded = 0;
    for (int round = 0; round < 600; ++round)
    {
        std::string damaged = text;
        // Rounds rotate through three kinds of damage: cut at a random position, overwrite four
        // random bytes, or erase 1 to 40 bytes from a random position.
        switch (round % 3)
        {
        case 0:
            damaged.resize(position(random));
            break;
        case 1:
            for (int i = 0; i < 4; ++i)
                damaged[position(random)] = static_cast<char>(byte(random));
            break;
        default:
            damaged.erase(position(random), 1 + position(random) % 40);
            break;
        }
        testing::internal::CaptureStderr();
        KitRef parsed(ParseText(stores, damaged, nullptr, mask));
        TiXmlDocument document;
        std::string error;
        // When the damaged bytes still parse as XML, they also go through the TinyXML element
        // loader. That kit is dropped at once, since only surviving the read matters.
        if (XmlFile::Parse(damaged.data(), damaged.size(), document, error))
            KitRef(ADrumkit::load(document.RootElement(), BroadcastMessageId(0), nullptr, nullptr, mask));
        testing::internal::GetCapturedStderr();
        loaded += parsed ? 1 : 0;
    }
    // At least one damaged text must still give a kit, so the rounds test more than refusals.
    EXPECT_GT(loaded, 0);
}
