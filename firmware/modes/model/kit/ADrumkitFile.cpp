// The kit file: writing, saving, reading, the blank-kit template, revert and removal.

#include "firmware/modes/model/kit/ADrumkit.h"

#include "engine/model/Instrument.h"
#include "engine/model/InstrumentLayer.h"
#include "engine/model/InstrumentList.h"
#include "base/xml/LocalFileMng.h"
#include "base/xml/XmlFile.h"
#include "base/xml/XmlUtil.h"
#include "engine/samples/Sample.h"
#include "base/errors/AFileException.h"
#include "firmware/modes/model/kit/ADrumkitReader.h"
#include "firmware/storage/AHardwareFileManager.h"
#include "platform/AtomicFile.h"

#include <tinyxml.h>
#include <tinyxml2.h>

#include <iostream>
#include <locale>
#include <sstream>

using D2Urod::LocalFileMng;

namespace
{
    // The file extension, the root element name and the sample element name. The reader keeps its
    // own "SampleFile" name; the two must match, or layers lose their sample reference on reload.
    const char* const kDrumkitExtension = "tndk";
    const char* const kRootNodeName = "drumkit_info";
    const char* const kSampleNodeName = "SampleFile";

    // A float as a standard stream prints it by default: six significant digits.
    std::string FloatText(float value)
    {
        std::ostringstream stream;
        // The classic locale keeps '.' as the decimal point whatever the global locale is, so
        // files read back the same anywhere. Example: 0.8f prints "0.8" and 1000.0f prints "1000".
        stream.imbue(std::locale::classic());
        stream << value;
        return stream.str();
    }

    void WriteFloat(TiXmlNode* node, const char* name, float value)
    {
        LocalFileMng::writeXmlString(node, name, FloatText(value));
    }

    void WriteNumber(TiXmlNode* node, const char* name, long long value)
    {
        LocalFileMng::writeXmlString(node, name, std::to_string(value));
    }

    // A layer worth writing: its sample is loaded, or it names a sample file that could not be
    // loaded (a card out, a file renamed), which a later load may find again.
    bool IsWrittenLayer(const boost::shared_ptr<D2Urod::InstrumentLayer>& layer)
    {
        // A layer with neither a sample nor a file path is left out of the file.
        return layer && (layer->get_sample() || !layer->file().GetRelativePath().empty());
    }

    bool HasWrittenLayer(const D2Urod::Instrument& instrument)
    {
        // An instrument with no written layer is skipped entirely in WriteState. This includes an
        // instrument whose layers all lack samples and paths.
        for (int slot = 0; slot < D2Urod::Instrument::MAX_LAYERS; ++slot)
            if (IsWrittenLayer(const_cast<D2Urod::Instrument&>(instrument).get_layer(slot)))
                return true;
        return false;
    }

    using XmlUtil::AppendElement;

    // Writes one "layer" element. When the sample is loaded, its frame points and file are
    // written; otherwise the layer's stored ones are.
    void WriteLayer(TiXmlElement& parent, const D2Urod::InstrumentLayer& layer)
    {
        const D2Urod::Sample* sample = layer.get_sample().get();
        TiXmlElement& element = AppendElement(parent, "layer");
        WriteFloat(&element, "min", layer.get_start_velocity());
        WriteFloat(&element, "max", layer.get_end_velocity());
        WriteFloat(&element, "gain", layer.get_gain());
        WriteFloat(&element, "pitch", layer.get_pitch());
        WriteFloat(&element, "pan_L", layer.get_pan_l());
        WriteFloat(&element, "pan_R", layer.get_pan_r());
        LocalFileMng::writeXmlBool(&element, "filterActive", layer.is_filter_active());
        WriteFloat(&element, "filterCutoff", layer.get_filter_cutoff());
        WriteFloat(&element, "filterResonance", layer.get_filter_resonance());
        // Without its sample, the layer keeps the frame points and the file it was read with.
        WriteNumber(&element, "sampleStartFrame", sample ? static_cast<long long>(sample->get_start_frame())
                                                         : static_cast<long long>(layer.get_start_frame()));
        WriteNumber(&element, "sampleEndFrame", sample ? static_cast<long long>(sample->get_end_frame())
                                                       : static_cast<long long>(layer.get_end_frame()));
        AppendElement(element, kSampleNodeName)
            << (sample ? static_cast<const AHardwareFile&>(sample->GetFile()) : layer.file());
    }

    // Sends are written by fx index under the names in kSends; the reader reads the same names
    // into the same indices. Layers are written in slot order, skipping empty slots. The reader
    // assigns slots by element order, so layers in slots 0 and 2 come back in slots 0 and 1.
    void WriteInstrument(TiXmlElement& list, D2Urod::Instrument& instrument)
    {
        static const char* const kSends[D2Urod::Instrument::MAX_FX] = {"VerbSend", "EchoSend", "FreakSend", "EqSend",
                                                                       "CompressorSend"};
        TiXmlElement& element = AppendElement(list, "instrument");
        LocalFileMng::writeXmlString(&element, "id", instrument.get_id());
        LocalFileMng::writeXmlString(&element, "name", instrument.get_name());
        WriteFloat(&element, "volume", instrument.get_volume());
        LocalFileMng::writeXmlBool(&element, "isMuted", instrument.is_muted());
        WriteFloat(&element, "randomPitchFactor", instrument.get_random_pitch_factor());
        WriteFloat(&element, "gain", instrument.get_gain());
        for (int send = 0; send < D2Urod::Instrument::MAX_FX; ++send)
            WriteFloat(&element, kSends[send], instrument.get_fx_level(send));
        WriteFloat(&element, "Attack", instrument.get_attack());
        WriteFloat(&element, "Decay", instrument.get_decay());
        WriteFloat(&element, "Sustain", instrument.get_sustain());
        WriteFloat(&element, "Release", instrument.get_release());
        WriteNumber(&element, "trigger_mode", instrument.get_trigger_mode());
        WriteNumber(&element, "muteGroup", instrument.get_mute_group());
        for (int slot = 0; slot < D2Urod::Instrument::MAX_LAYERS; ++slot)
        {
            const boost::shared_ptr<D2Urod::InstrumentLayer> layer = instrument.get_layer(slot);
            if (IsWrittenLayer(layer))
                WriteLayer(element, *layer);
        }
    }

    // Every error message goes through this, so callers may pass a null error pointer.
    void SetError(std::string* error, const std::string& text)
    {
        if (error != nullptr)
            *error = text;
    }

    // Whether the file may be written: its store mounted, not the factory store.
    bool Writable(const AHardwareFile& file, std::string* error)
    {
        if (file.GetRelativePath().empty())
        {
            SetError(error, "The kit has no file.");
            return false;
        }
        if (!file.IsPresent())
        {
            SetError(error, "The store of " + file.GetFileName() + " is not mounted.");
            return false;
        }
        if (AHardwareFileManager::IsFactoryFilesystem(file.GetFilesystem()))
        {
            SetError(error, "The factory store cannot be written.");
            return false;
        }
        return true;
    }

    bool WriteText(const AHardwareFile& file, const std::string& text, std::string* error)
    {
        // The absolute path of a file on a writable store comes with its folders made.
        const std::string path = file.GetAbsolutePath();
        std::string why;
        // The platform's failure reason is appended to the message, after the file name.
        if (!Platform::WriteFileAtomically(path, text.data(), text.size(), why))
        {
            SetError(error, file.GetFileName() + " could not be written: " + why);
            return false;
        }
        return true;
    }

    // A kit file cut short keeps the instruments written before the cut: the text is ended
    // after its last complete instrument and closed again.
    bool SalvageTruncated(const char* data, size_t size, std::string& salvaged)
    {
        const std::string text(data, size);
        const std::string::size_type root = text.find(std::string("<") + kRootNodeName);
        const std::string::size_type list = text.find("<instrumentList", root == std::string::npos ? 0 : root);
        const std::string closing = "</instrument>";
        const std::string::size_type last = text.rfind(closing);
        if (root == std::string::npos || list == std::string::npos || last == std::string::npos || last < list)
            return false;
        salvaged = text.substr(0, last + closing.size()) + "</instrumentList></" + kRootNodeName + ">";
        return true;
    }
}

std::string ADrumkit::FileExtension()
{
    return kDrumkitExtension;
}

std::string ADrumkit::RootNodeName()
{
    return kRootNodeName;
}

// The written name is the file name, not the internal name. Instruments go in list position order,
// capped at kMaxInstruments, each with its "id". The reader places each one by that id, not by its
// position. A null list writes an empty "instrumentList".
void ADrumkit::WriteState(TiXmlElement* parent) const
{
    if (parent == nullptr)
        return;
    LocalFileMng::writeXmlString(parent, "name", fFile.GetFileName());
    LocalFileMng::writeXmlString(parent, "author", fAuthor);
    LocalFileMng::writeXmlString(parent, "info", fInfo);
    LocalFileMng::writeXmlBool(parent, "writable", fWritable);
    TiXmlElement& list = AppendElement(*parent, "instrumentList");
    const unsigned size = fInstrumentList ? fInstrumentList->get_size() : 0;
    for (unsigned position = 0; position < size && position < static_cast<unsigned>(kMaxInstruments); ++position)
    {
        const boost::shared_ptr<D2Urod::Instrument> instrument = fInstrumentList->get(position);
        if (instrument && HasWrittenLayer(*instrument))
            WriteInstrument(list, *instrument);
    }
}

bool ADrumkit::SaveKit(std::string* error) const
{
    // Checked before building the document, so an unmounted or factory target costs nothing.
    if (!Writable(fFile, error))
        return false;
    TiXmlDocument document;
    WriteState(&AppendElement(document, kRootNodeName));
    TiXmlPrinter printer;
    printer.SetIndent("  ");
    document.Accept(&printer);
    return WriteText(fFile, printer.Str(), error);
}

// The read is capped at XmlFile::kMaxFileSize. A read failure's reason goes only to the log; the
// caller gets a generic message.
ADrumkit* ADrumkit::load(const AHardwareFile& file, BroadcastMessageId progressId, void* cancelData,
                         CancelPoll cancel, const bool* sampleMask, std::string* error)
{
    if (!file.IsPresent())
    {
        SetError(error, file.GetFileName() + " could not be read: its store is not mounted.");
        return nullptr;
    }
    std::string data;
    std::string why;
    if (!file.ReadContents(data, XmlFile::kMaxFileSize, why))
    {
        std::cerr << "Kit: " << why << "\n";
        SetError(error, file.GetFileName() + " could not be read.");
        return nullptr;
    }
    return Parse(data.data(), data.size(), file, progressId, cancelData, cancel, sampleMask, error);
}

// A null buffer is treated as empty text, which fails to parse and then fails salvage. Only a root
// named kRootNodeName is accepted.
ADrumkit* ADrumkit::Parse(const char* data, size_t size, const AHardwareFile& file, BroadcastMessageId progressId,
                          void* cancelData, CancelPoll cancel, const bool* sampleMask, std::string* error)
{
    const std::string notAKit = file.GetFileName() + " is not a kit file.";
    if (data == nullptr)
    {
        data = "";
        size = 0;
    }
    tinyxml2::XMLDocument document;
    std::string why;
    bool damaged = false;
    // On a parse failure, a truncated file is salvaged up to its last complete instrument and
    // parsed again.
    if (!XmlFile::Parse(data, size, document, why))
    {
        damaged = true;
        std::string salvaged;
        // Kept because the second parse overwrites why; the log shows the first, original failure.
        const std::string unreadable = why;
        if (!SalvageTruncated(data, size, salvaged) ||
            !XmlFile::Parse(salvaged.data(), salvaged.size(), document, why))
        {
            std::cerr << "Kit file " << file.GetRelativePath() << ": " << unreadable << "\n";
            SetError(error, notAKit);
            return nullptr;
        }
        std::cerr << "Kit file " << file.GetRelativePath()
                  << " is damaged: only the instruments before the damage were read.\n";
    }
    const tinyxml2::XMLElement* root = document.RootElement();
    if (root == nullptr || std::string(root->Name()) != kRootNodeName)
    {
        SetError(error, notAKit);
        return nullptr;
    }
    // A null result here means the read was canceled, and is passed on as is.
    ADrumkit* kit = load(root, progressId, cancelData, cancel, sampleMask);
    if (kit != nullptr)
    {
        kit->setName(file);
        if (damaged)
        {
            // Saved in place it would replace the recoverable original with less.
            kit->fDamaged = true;
            kit->setWritable(false);
        }
    }
    return kit;
}

ADrumkit* ADrumkit::load(const tinyxml2::XMLElement* element, BroadcastMessageId progressId, void* cancelData,
                         CancelPoll cancel, const bool* sampleMask)
{
    ADrumkitReader reader(progressId, cancelData, cancel, sampleMask);
    return reader.Read(element);
}

ADrumkit* ADrumkit::load(const TiXmlElement* element, BroadcastMessageId progressId, void* cancelData,
                         CancelPoll cancel, const bool* sampleMask)
{
    ADrumkitReader reader(progressId, cancelData, cancel, sampleMask);
    return reader.Read(element);
}

// Refuses the same targets as SaveKit. It writes 32 instruments with ids 0..31, names "1".."32",
// volume 0.8, centred pan and no layers. Parts are joined with spaces rather than line breaks. The
// template marks itself not writable.
bool ADrumkit::CreateNewDrumkitFile(const AHardwareFile& file)
{
    if (!Writable(file, nullptr))
        return false;
    const std::string rootChild(4, ' ');
    const std::string instrumentTag(8, ' ');
    const std::string instrumentChild(12, ' ');
    std::string text = std::string("<") + kRootNodeName + ">" + std::string(3, ' ') + "<name>--New-Kit--</name>" +
                       rootChild + "<author>Korvath</author>" + rootChild + "<info>Blank drumkit template</info>" +
                       rootChild + "<writable>false</writable>" + rootChild + "<instrumentList>";
    for (int i = 0; i < 32; ++i)
    {
        text += instrumentTag + "<instrument>";
        text += instrumentChild + "<id>" + std::to_string(i) + "</id>";
        text += instrumentChild + "<name>" + std::to_string(i + 1) + "</name>";
        text += instrumentChild + "<volume>0.800000</volume>";
        text += instrumentChild + "<isMuted>false</isMuted>";
        text += instrumentChild + "<pan_L>0.500000</pan_L>";
        text += instrumentChild + "<pan_R>0.500000</pan_R>";
        text += instrumentChild + "<exclude />";
        text += instrumentTag + "</instrument>";
    }
    text += rootChild + "</instrumentList>\n</" + kRootNodeName + ">";
    return WriteText(file, text, nullptr);
}

bool ADrumkit::Revert()
{
    ADrumkit* loaded = nullptr;
    // An AFileException during the load leaves this kit unchanged and returns false, as does a
    // null result.
    try
    {
        // A null mask loads every sample, and a null cancel poll means the load cannot be
        // canceled.
        loaded = load(fFile, BroadcastMessageId(0), nullptr, nullptr, nullptr);
    }
    catch (const AFileException&)
    {
        return false;
    }
    if (loaded == nullptr)
        return false;
    fInternalName = loaded->fInternalName;
    // Swapped rather than copied: the loaded kit takes the old list and frees it when released
    // below.
    fInstrumentList.swap(loaded->fInstrumentList);
    fAuthor = loaded->fAuthor;
    fInfo = loaded->fInfo;
    fWritable = loaded->fWritable;
    fDamaged = loaded->fDamaged;
    fUnreadableSamples = loaded->fUnreadableSamples;
    fFile = loaded->fFile;
    // Drops the reference load handed out, which releases the temporary kit along with the old
    // instrument list.
    loaded->ReleaseRef();
    return true;
}

void ADrumkit::removeDrumkit(const AHardwareFile& file)
{
    // Factory files throw instead of being deleted; any other file is deleted on disk.
    if (AHardwareFileManager::IsFactoryFilesystem(file.GetFilesystem()))
        throw AFileException("Could not delete file " + file.GetRelativePath() + " from the factory store");
    file.DeleteOnDisk();
}
