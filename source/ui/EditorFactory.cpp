// The processor's editor factory lives with the editor, so the processor
// never includes anything of the window.
#include "ui/KorvelleEditor.h"

namespace korvelle
{

juce::AudioProcessorEditor* KorvelleProcessor::createEditor()
{
    return new KorvelleEditor (*this);
}

} // namespace korvelle
