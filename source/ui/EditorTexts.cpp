/*
 * Finds a piece of interface text by its number in one constant table and returns it in English or
 * Spanish. Two compile-time checks tie the order of the rows to the Text enumeration, so a lookup
 * is a plain array index and not a search. The overloads build on one another: one reads the table
 * for a given language, one puts a name into that result, and one takes the language from
 * isSpanish. Nothing here keeps state between calls.
 */
#include "ui/EditorTexts.h"

#include "ui/Language.h"
#include "ui/ProductInfo.h"

namespace korvelleui
{

namespace
{
    // The pointers refer to string literals, which last as long as the program, so nothing owns or
    // frees them. A wording that takes a name carries the marker %1, and both languages need it,
    // or the name would be lost in one of them: PresetSaved has "SAVED: %1" and "GUARDADO: %1".
    // The compile-time checks look at the ids and the number of rows, not at the wordings, so a
    // missing marker still builds.
    struct TextRow
    {
        // Read only by the compile-time order check; the lookup itself goes by the row's position.
        Text id;
        const char* english;
        const char* spanish;
    };

    // UTF-8 throughout.
    constexpr TextRow kTexts[] = {
        { Text::Undo, "UNDO", "DESHACER" },
        { Text::Redo, "REDO", "REHACER" },
        { Text::Play, "PLAY", "TOCAR" },
        { Text::Summon, "SUMMON", "INVOCAR" },
        { Text::Drums, "DRUMS", "BATERÍA" },
        { Text::Acid, "ACID", "ACID" },
        { Text::Melody, "MELODY", "MELODÍA" },
        { Text::Sound, "SOUND", "SONIDO" },
        { Text::All, "ALL", "TODO" },
        { Text::MakeMelody, "MAKE MELODY", "CREAR MELODÍA" },
        { Text::NextPhrases, "3 NEXT", "3 IDEAS" },
        { Text::Keep, "KEEP", "QUEDAR" },
        { Text::ScaleLock, "SCALE LOCK", "EN ESCALA" },
        { Text::KeysTranspose, "KEYS TRANSPOSE", "TECLAS TRANSPONEN" },
        { Text::Shape0, "WAVE", "OLA" },
        { Text::Shape1, "RISE", "SUBE" },
        { Text::Shape2, "FALL", "BAJA" },
        { Text::Shape3, "QUESTION & ANSWER", "PREGUNTA Y RESPUESTA" },
        { Text::Shape4, "ARPEGGIO", "ARPEGIO" },
        { Text::Shape5, "HOOK", "GANCHO" },
        { Text::Shape6, "FEW NOTES", "POCAS NOTAS" },
        { Text::Shape7, "BUSY", "MUCHAS NOTAS" },
        { Text::Target0, "DRUMS", "BATERÍA" },
        { Text::Target1, "ACID", "ACID" },
        { Text::Target2, "BASS", "BAJO" },
        { Text::Target3, "LEAD", "MELODÍA" },
        { Text::Page0, "PERFORM", "TOCAR" },
        { Text::Page1, "ACID", "ACID" },
        { Text::Page2, "DRUMS", "BATERÍA" },
        { Text::Page3, "BASS", "BAJO" },
        { Text::Page4, "LEAD", "MELODÍA" },
        { Text::Page5, "FX", "FX" },
        { Text::Page6, "GROOVE", "GROOVE" },
        { Text::Page7, "MIX & PLAY", "MEZCLA" },
        { Text::FusionLabel, "FUSION A/B", "FUSIÓN A/B" },
        { Text::ChaosLabel, "CHAOS", "CAOS" },
        { Text::KeysPlayLabel, "KEYS PLAY", "LAS TECLAS TOCAN" },
        { Text::KeylabHint,
          "KEYLAB ESSENTIAL: pads 1-8 = these pads · knobs = the SOUND page shown below (Part ◀ ▶ changes page) · "
          "faders = levels, filter, echo, reverb, drive · master fader = master. Shift-click a scene to store it.",
          "KEYLAB ESSENTIAL: pads 1-8 = estos pads · perillas = la página de SONIDO de abajo (Part ◀ ▶ cambia de página) · "
          "faders = niveles, filtro, eco, reverb, drive · fader master = volumen. Shift + clic en una escena la guarda." },
        { Text::SoundPanel, "SOUND", "SONIDO" },
        { Text::MakerCredit, MakerCredit::english, MakerCredit::spanish },
        // The language a click switches to.
        { Text::LanguageButton, "ES", "EN" },
        { Text::LanguageTip, "Español", "English" },
        { Text::HelpTip, "Help", "Ayuda" },
        { Text::DonateTip, "If you like it, support it with a donation (PayPal)", "Si te gusta, apoya con una donación (PayPal)" },
        // The preset box until a preset has been applied.
        { Text::PresetPlaceholder, "CHOOSE A PRESET", "ELIGE UN PRESET" },
        // The standalone program's status line while no audio device is open,
        // naming its OPTIONS button and the menu item below.
        { Text::NoAudioDevice, "NO AUDIO DEVICE  ·  CHOOSE ONE IN OPTIONS > AUDIO/MIDI SETTINGS",
          "SIN DISPOSITIVO DE AUDIO  ·  ELIGE UNO EN OPCIONES > AJUSTES DE AUDIO/MIDI" },
        // The standalone program's own menu, behind the footer's OPTIONS.
        { Text::Options, "OPTIONS", "OPCIONES" },
        { Text::OptionsTip, "The audio and MIDI devices, and the program's saved state",
          "Los dispositivos de audio y MIDI, y el estado guardado del programa" },
        { Text::AudioSettings, "Audio/MIDI Settings...", "Ajustes de audio/MIDI..." },
        { Text::SaveState, "Save current state...", "Guardar el estado actual..." },
        { Text::LoadState, "Load a saved state...", "Cargar un estado guardado..." },
        { Text::ResetState, "Reset to default state", "Volver al estado inicial" },
        { Text::SceneTip, "Click: play this scene from the next bar. Shift-click: store the current pattern here.",
          "Clic: esta escena entra en el siguiente compás. Shift + clic: guarda aquí el patrón actual." },
        { Text::MidiDragTip, "Drag the pattern onto a MIDI track (one channel)", "Arrastra el patrón a una pista MIDI (un canal)" },
        { Text::WavDragTip, "Drag the pattern as audio onto a track (it loops)", "Arrastra el patrón como audio a una pista (hace loop)" },
        { Text::PlayTip, "Its own PLAY / STOP: the DAW's play never starts it; when both play it follows the DAW's bar",
          "Su propio TOCAR / PARAR: el play del DAW nunca lo arranca; si los dos suenan, sigue el compás del DAW" },
        // The standalone program has no DAW to follow.
        { Text::StandalonePlayTip, "Starts and stops the pattern", "Arranca y para el patrón" },
        { Text::PresetTip, "Factory presets: styles, sound and a pattern of their own", "Presets de fábrica: estilos, sonido y un patrón propio" },
        { Text::PrevTip, "Previous preset", "Preset anterior" },
        { Text::NextTip, "Next preset", "Preset siguiente" },
        { Text::UndoTip, "Back to the pattern before the last change", "Vuelve al patrón de antes del último cambio" },
        { Text::RedoTip, "Bring back the pattern you undid", "Recupera el patrón deshecho" },
        { Text::SummonTip, "A whole new pattern from the two styles, fusion, chaos, mood and key",
          "Un patrón nuevo entero a partir de los dos estilos, la fusión, el caos, el ánimo y la tonalidad" },
        { Text::DrumsTip, "Re-roll the drums", "Vuelve a tirar la batería" },
        { Text::AcidTip, "Re-roll the acid line", "Vuelve a tirar la línea acid" },
        { Text::MelodyTip, "Re-roll the melody, the chords or the bass line", "Vuelve a tirar la melodía, los acordes o el bajo" },
        { Text::SoundTip, "A new sound for one of the voices", "Un sonido nuevo para una de las voces" },
        { Text::AllTip, "Re-roll drums, acid and melody at once", "Vuelve a tirar batería, acid y melodía a la vez" },
        { Text::ShapeTip, "The shape MAKE MELODY writes", "La forma que escribe CREAR MELODÍA" },
        { Text::MakeMelodyTip, "Write a melody of the chosen shape", "Escribe una melodía con la forma elegida" },
        { Text::NextPhrasesTip, "Three new phrases for the lead to try", "Tres frases nuevas para probar en la melodía" },
        { Text::TryTip, "Hear this phrase in place of the lead", "Escucha esta frase en lugar de la melodía" },
        { Text::KeepTip, "Keep the phrase you are hearing", "Quédate con la frase que suena" },
        { Text::PlayTargetTip, "The voice your MIDI keys play", "La voz que tocan tus teclas MIDI" },
        { Text::ScaleLockTip, "Keys snap to the mood's scale", "Las teclas se ajustan a la escala del ánimo" },
        { Text::KeysTransposeTip, "Keys transpose the pattern instead of playing a voice",
          "Las teclas transponen el patrón en lugar de tocar una voz" },
        { Text::PageTip, "Show this page of sound controls on the eight knobs", "Muestra esta página de sonido en las ocho perillas" },
        { Text::TempoTip, "The pattern's tempo: drag up or down (Shift: tenths), or double-click and type",
          "El tempo del patrón: arrastra arriba o abajo (Shift: décimas), o haz doble clic y escríbelo" },
        // The user's own presets, after the factory ones in the preset box.
        { Text::UserPresetsHeading, "MY PRESETS", "MIS PRESETS" },
        { Text::SavePresetItem, "SAVE PRESET…", "GUARDAR PRESET…" },
        { Text::RenamePresetItem, "RENAME PRESET…", "RENOMBRAR PRESET…" },
        { Text::DeletePresetItem, "DELETE PRESET…", "BORRAR PRESET…" },
        { Text::SavePresetTitle, "SAVE PRESET", "GUARDAR PRESET" },
        { Text::RenamePresetTitle, "RENAME PRESET", "RENOMBRAR PRESET" },
        { Text::DeletePresetTitle, "DELETE PRESET", "BORRAR PRESET" },
        { Text::NamePrompt, "Name it: sound, pattern and scenes are kept together.",
          "Ponle nombre: se guardan juntos el sonido, el patrón y las escenas." },
        { Text::RenamePrompt, "A new name for \"%1\".", "Un nombre nuevo para \"%1\"." },
        { Text::NameNeeded, "The name needs a letter or a number.", "El nombre necesita una letra o un número." },
        { Text::ReplaceQuestion, "There is already a preset called \"%1\". Replace it?",
          "Ya hay un preset llamado \"%1\". ¿Reemplazarlo?" },
        { Text::DeleteQuestion, "Delete the preset \"%1\"? This cannot be undone.",
          "¿Borrar el preset \"%1\"? No se puede deshacer." },
        { Text::SaveButton, "SAVE", "GUARDAR" },
        { Text::RenameButton, "RENAME", "RENOMBRAR" },
        { Text::ReplaceButton, "REPLACE", "REEMPLAZAR" },
        { Text::DeleteButton, "DELETE", "BORRAR" },
        { Text::CancelButton, "CANCEL", "CANCELAR" },
        // The status line after a preset file was handled.
        { Text::PresetSaved, "SAVED: %1", "GUARDADO: %1" },
        { Text::PresetLoaded, "LOADED: %1", "CARGADO: %1" },
        { Text::PresetRenamed, "RENAMED: %1", "RENOMBRADO: %1" },
        { Text::PresetDeleted, "DELETED: %1", "BORRADO: %1" },
        { Text::PresetRefused, "NOT A KORVELLE PRESET (DAMAGED?): %1", "NO ES UN PRESET DE KORVELLE (¿DAÑADO?): %1" },
        { Text::PresetUnreadable, "CANNOT READ: %1", "NO SE PUEDE LEER: %1" },
        { Text::PresetNotSaved, "COULD NOT SAVE: %1", "NO SE PUDO GUARDAR: %1" },
        { Text::PresetNotRenamed, "COULD NOT RENAME: %1", "NO SE PUDO RENOMBRAR: %1" },
        { Text::PresetNotDeleted, "COULD NOT DELETE: %1", "NO SE PUDO BORRAR: %1" },
        // The help card's footer.
        { Text::LicenceNote, "Free software under the GNU GPL, version 3 or later. It comes with no warranty.",
          "Software libre bajo la GNU GPL, versión 3 o posterior. Sin ninguna garantía." },
    };

    // The order check below cannot replace this one: it walks only the rows that exist, so a table
    // that stopped early would pass it. Together they give each number from 0 to Count - 1 its own
    // row. A new text therefore needs its enumerator and its row in the same change, at the same
    // place in both lists.
    static_assert (std::size (kTexts) == static_cast<size_t> (Text::Count), "one row per text");

    // Compares each row's id with its position and stops at the first mismatch. If the rows of
    // Drums and Acid changed places, position 4 would hold the id numbered 5 and the result would
    // be false, although the number of rows still matched. A repeated row fails as well, since its
    // id is lower than its second position. Being constexpr, it can run inside the static_assert
    // and costs nothing when the program runs.
    constexpr bool rowsInOrder()
    {
        for (size_t i = 0; i < std::size (kTexts); ++i)
            if (static_cast<size_t> (kTexts[i].id) != i)
                return false;
        return true;
    }
    // text() relies on this and never compares ids, so a row in the wrong place would otherwise
    // show another control's wording without any error.
    static_assert (rowsInOrder(), "rows follow the enumeration, so a text is found by its number");
}

// The other two overloads end up here. The caller names the language, so either wording can be had
// whichever one the window is using. The marker %1 comes back as it stands: PresetLoaded in
// English gives "LOADED: %1", which is why texts about a preset go through the overload that takes
// a name.
juce::String text (Text id, bool spanish)
{
    // The unsigned type lets the single comparison below cover both ends of the range: a negative
    // number would turn into a very large index and be refused too.
    const auto index = static_cast<size_t> (id);
    // Text::Count equals the number of rows, so it is the first value refused here; it gives an
    // empty string instead of a read past the table.
    if (index >= std::size (kTexts))
        return {};
    // fromUTF8 is needed for both languages: the English wordings also hold characters outside
    // ASCII, such as the dots and arrows of KeylabHint, and juce::String's plain char constructor
    // expects ASCII only.
    return juce::String::fromUTF8 (spanish ? kTexts[index].spanish : kTexts[index].english);
}

// Puts the name wherever the wording has %1: PresetRenamed in Spanish with the name Dawn gives
// "RENOMBRADO: Dawn". The inserted name is not searched again, so a preset whose own name contains
// %1 is shown as it is. A wording without the marker comes back unchanged and the name is dropped
// silently. An id out of range stays an empty string.
juce::String text (Text id, bool spanish, const juce::String& name)
{
    return text (id, spanish).replace ("%1", name);
}

// Asks for the current language on each call, so the result is right only for that moment. A
// control that keeps the returned string goes on showing the old language after a switch until its
// text is fetched and set again. For a text with a name in it, the caller passes the language
// itself to the overload above.
juce::String text (Text id)
{
    return text (id, isSpanish());
}

} // namespace korvelleui
