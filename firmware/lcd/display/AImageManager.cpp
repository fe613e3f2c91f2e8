/*
 * Resolves icon names to decoded images from PNG bytes compiled into the program. The constructor
 * fills a name-keyed table with each icon's data pointer and byte count. GetImageWithName looks a
 * name up, has JUCE's image cache decode or reuse the pixels, and returns a newly allocated
 * juce::Image handle owned by the caller. That handle goes back through ReleaseImage, which
 * deletes only the handle while the pixels stay with JUCE's cache. Nothing is decoded until a name
 * is first asked for.
 */
#include "firmware/lcd/display/AImageManager.h"

#include <juce_graphics/juce_graphics.h>

#include "TandorBinaryData.h"

namespace
{
// One row of the name table: the name screens use, plus the address and length of the embedded PNG
// file.
struct EmbeddedImage
{
    // Points at a string literal, so it stays valid for the whole run of the program.
    const char* fName;
    // The start of the PNG bytes in static storage, so the table keeps the bare pointer without
    // copying the data.
    const char* fData;
    // The byte count of the PNG data, passed unchanged to the decoder.
    int fSize;
};
} // namespace

// Only the name table is built here. No PNG is decoded, so construction costs one insertion per
// row.
AImageManager::AImageManager()
{
    // The PNG files of firmware/lcd/icons, by the names screens ask for. Read here,
    // not at static initialisation, so the embedded data is sure to be set up.
    const EmbeddedImage images[] = {
        // Category icons, 29 x 22.
        {"ashiko", TandorBinaryData::icon_group_ashiko_png, TandorBinaryData::icon_group_ashiko_pngSize},
        {"bass", TandorBinaryData::icon_group_bass_png, TandorBinaryData::icon_group_bass_pngSize},
        {"beatbox", TandorBinaryData::icon_group_beatbox_png, TandorBinaryData::icon_group_beatbox_pngSize},
        {"bells", TandorBinaryData::icon_group_bell_png, TandorBinaryData::icon_group_bell_pngSize},
        {"bongos", TandorBinaryData::icon_group_bongos_png, TandorBinaryData::icon_group_bongos_pngSize},
        {"brass", TandorBinaryData::icon_group_brass_png, TandorBinaryData::icon_group_brass_pngSize},
        {"cabasa", TandorBinaryData::icon_group_cabasa_png, TandorBinaryData::icon_group_cabasa_pngSize},
        {"cajon", TandorBinaryData::icon_group_cajon_png, TandorBinaryData::icon_group_cajon_pngSize},
        {"cascara", TandorBinaryData::icon_group_cascara_png, TandorBinaryData::icon_group_cascara_pngSize},
        {"chimes", TandorBinaryData::icon_group_chimes_png, TandorBinaryData::icon_group_chimes_pngSize},
        {"choir", TandorBinaryData::icon_group_choir_png, TandorBinaryData::icon_group_choir_pngSize},
        {"claps", TandorBinaryData::icon_group_claps_png, TandorBinaryData::icon_group_claps_pngSize},
        {"congas", TandorBinaryData::icon_group_conga_png, TandorBinaryData::icon_group_conga_pngSize},
        {"cuicas", TandorBinaryData::icon_group_cuicas_png, TandorBinaryData::icon_group_cuicas_pngSize},
        {"cymbals", TandorBinaryData::icon_group_cymbal_png, TandorBinaryData::icon_group_cymbal_pngSize},
        {"dumbeck", TandorBinaryData::icon_group_dumbeck_png, TandorBinaryData::icon_group_dumbeck_pngSize},
        {"export", TandorBinaryData::icon_group_export_png, TandorBinaryData::icon_group_export_pngSize},
        {"frame", TandorBinaryData::icon_group_frame_png, TandorBinaryData::icon_group_frame_pngSize},
        {"guitar", TandorBinaryData::icon_group_guitar_png, TandorBinaryData::icon_group_guitar_pngSize},
        {"hats", TandorBinaryData::icon_group_hihat_png, TandorBinaryData::icon_group_hihat_pngSize},
        {"hits", TandorBinaryData::icon_group_hits_png, TandorBinaryData::icon_group_hits_pngSize},
        {"horns", TandorBinaryData::icon_group_horns_png, TandorBinaryData::icon_group_horns_pngSize},
        {"kicks", TandorBinaryData::icon_group_kick_png, TandorBinaryData::icon_group_kick_pngSize},
        {"misc", TandorBinaryData::icon_group_misc_png, TandorBinaryData::icon_group_misc_pngSize},
        {"organs", TandorBinaryData::icon_group_organ_png, TandorBinaryData::icon_group_organ_pngSize},
        {"perc", TandorBinaryData::icon_group_percussion_png, TandorBinaryData::icon_group_percussion_pngSize},
        {"pianos", TandorBinaryData::icon_group_piano_png, TandorBinaryData::icon_group_piano_pngSize},
        {"shakers", TandorBinaryData::icon_group_shakers_png, TandorBinaryData::icon_group_shakers_pngSize},
        {"snares", TandorBinaryData::icon_group_snare_png, TandorBinaryData::icon_group_snare_pngSize},
        {"stabs", TandorBinaryData::icon_group_stabs_png, TandorBinaryData::icon_group_stabs_pngSize},
        {"strings", TandorBinaryData::icon_group_strings_png, TandorBinaryData::icon_group_strings_pngSize},
        {"synth", TandorBinaryData::icon_group_synth_png, TandorBinaryData::icon_group_synth_pngSize},
        {"tabla", TandorBinaryData::icon_group_tabla_png, TandorBinaryData::icon_group_tabla_pngSize},
        {"tamb", TandorBinaryData::icon_group_tambourine_png, TandorBinaryData::icon_group_tambourine_pngSize},
        {"timables", TandorBinaryData::icon_group_timables_png, TandorBinaryData::icon_group_timables_pngSize},
        {"toms", TandorBinaryData::icon_group_tom_png, TandorBinaryData::icon_group_tom_pngSize},
        {"udus", TandorBinaryData::icon_group_udu_png, TandorBinaryData::icon_group_udu_pngSize},
        {"user", TandorBinaryData::icon_group_user_png, TandorBinaryData::icon_group_user_pngSize},
        {"vox", TandorBinaryData::icon_group_vox_png, TandorBinaryData::icon_group_vox_pngSize},
        // Mode, header, battery and store icons; "test" is a 68 x 35 panel picture.
        {"fx mode", TandorBinaryData::icon_mode_fx_png, TandorBinaryData::icon_mode_fx_pngSize},
        {"instrument mode", TandorBinaryData::icon_mode_instrument_png, TandorBinaryData::icon_mode_instrument_pngSize},
        {"kit mode", TandorBinaryData::icon_mode_kit_png, TandorBinaryData::icon_mode_kit_pngSize},
        {"pattern mode", TandorBinaryData::icon_mode_pattern_png, TandorBinaryData::icon_mode_pattern_pngSize},
        {"sample mode", TandorBinaryData::icon_mode_sample_png, TandorBinaryData::icon_mode_sample_pngSize},
        {"settings mode", TandorBinaryData::icon_mode_settings_png, TandorBinaryData::icon_mode_settings_pngSize},
        {"song mode", TandorBinaryData::icon_mode_song_png, TandorBinaryData::icon_mode_song_pngSize},
        {"top arrow", TandorBinaryData::icon_top_arrow_png, TandorBinaryData::icon_top_arrow_pngSize},
        {"full battery", TandorBinaryData::icon_top_fullbattery_png, TandorBinaryData::icon_top_fullbattery_pngSize},
        {"75 battery", TandorBinaryData::icon_top_seventyfivebattery_png, TandorBinaryData::icon_top_seventyfivebattery_pngSize},
        {"half battery", TandorBinaryData::icon_top_halfbattery_png, TandorBinaryData::icon_top_halfbattery_pngSize},
        {"low battery", TandorBinaryData::icon_top_lowbattery_png, TandorBinaryData::icon_top_lowbattery_pngSize},
        {"User", TandorBinaryData::icon_top_app_png, TandorBinaryData::icon_top_app_pngSize},
        {"Factory", TandorBinaryData::icon_top_device_png, TandorBinaryData::icon_top_device_pngSize},
        {"SD1", TandorBinaryData::icon_top_sd1_png, TandorBinaryData::icon_top_sd1_pngSize},
        {"SD2", TandorBinaryData::icon_top_sd2_png, TandorBinaryData::icon_top_sd2_pngSize},
        {"EffectsMode", TandorBinaryData::icon_top_fx_png, TandorBinaryData::icon_top_fx_pngSize},
        {"InstrumentMode", TandorBinaryData::icon_top_instrument_png, TandorBinaryData::icon_top_instrument_pngSize},
        {"KitMode", TandorBinaryData::icon_top_kit_png, TandorBinaryData::icon_top_kit_pngSize},
        {"PatternMode", TandorBinaryData::icon_top_pattern_png, TandorBinaryData::icon_top_pattern_pngSize},
        {"SampleMode", TandorBinaryData::icon_top_sample_png, TandorBinaryData::icon_top_sample_pngSize},
        {"SongMode", TandorBinaryData::icon_top_song_png, TandorBinaryData::icon_top_song_pngSize},
        {"test", TandorBinaryData::image_bang_down_png, TandorBinaryData::image_bang_down_pngSize},
    };

    // Assignment through operator[] means a later row whose name equals an earlier one replaces
    // it.
    for (const EmbeddedImage& image : images)
        fImages[image.fName] = std::make_pair(image.fData, image.fSize);
}

AImageManager::~AImageManager() = default;

// Takes the name by value. Returns null for an unknown name or for data JUCE cannot decode;
// otherwise returns a new handle that the caller must pass to ReleaseImage.
juce::Image* AImageManager::GetImageWithName(std::string name)
{
    const auto found = fImages.find(name);
    // An unknown name is not an error: an AImage then holds no image, reports size (0, 0) and
    // draws nothing.
    if (found == fImages.end())
        return nullptr;
    // The cache keys the image by the address of its PNG bytes: decoded on the
    // first request, shared by every later one.
    const juce::Image image = juce::ImageCache::getFromMemory(found->second.first, found->second.second);
    // An invalid image means the bytes did not decode, and the caller gets null instead of an
    // empty image.
    if (!image.isValid())
        return nullptr;
    // juce::Image is a reference-counted handle, so this copy shares the cached pixels instead of
    // duplicating them. The heap allocation lets AImage hold the handle through a raw pointer and
    // later release it.
    return new juce::Image(image);
}

// Static, so an AImage can release its image without reaching the installed manager. Deleting a
// null pointer does nothing, so a handle whose lookup failed can be released too.
void AImageManager::ReleaseImage(juce::Image* image)
{
    // The handle holds one reference to the cached pixels; dropping it gives that back.
    delete image;
}
