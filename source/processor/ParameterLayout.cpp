/*
 * Turns each row of kParamDefs into a JUCE parameter, in table order, with the row's kind choosing
 * the class. Float texts pass through paramValueToText and paramValueFromText in both directions,
 * while choices and toggles rely on JUCE's own text handling. The Float lambdas outlive this
 * function, so what they capture must too: the table has static storage, which makes holding a
 * reference to a row valid.
 */
#include "processor/ParameterLayout.h"

#include "processor/ParamTable.h"

namespace korvelle
{

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& def : kParamDefs)
    {
        const juce::ParameterID id { def.id, 1 };
        switch (def.kind)
        {
            case ParamKind::Float:
            {
                const char* rowId = def.id;
                const float lo = def.min, hi = def.max;
                // A typed text reads as the shown ones do ("35%", "+3.0 st"); anything
                // else keeps the framework's reading of the leading number.
                auto attributes = juce::AudioParameterFloatAttributes()
                                      .withStringFromValueFunction ([rowId, lo, hi] (float value, int) {
                                          return juce::String (paramValueToText (rowId, lo, hi, value));
                                      })
                                      .withValueFromStringFunction ([&def] (const juce::String& text) {
                                          float value = 0.0f;
                                          if (! paramValueFromText (def, text.toStdString(), value))
                                              value = text.getFloatValue();
                                          // paramValueFromText does not check the range, so a
                                          // typed 7 in a 0 to 5 row becomes 5 here.
                                          return juce::jlimit (def.min, def.max, value);
                                      });
                // Interval 0 leaves values unsnapped, and skew 1 keeps the host's 0 to 1 mapping
                // linear.
                layout.add (std::make_unique<juce::AudioParameterFloat> (
                    id, def.name, juce::NormalisableRange<float> (def.min, def.max, 0.0f, 1.0f, false),
                    def.defaultValue, attributes));
                break;
            }
            case ParamKind::Choice:
            {
                juce::StringArray texts;
                for (int i = 0; i < def.choiceCount; ++i)
                    texts.add (def.choices[i]);
                // The default is an index into choices held as a float: 2.0 selects the third
                // text.
                layout.add (std::make_unique<juce::AudioParameterChoice> (
                    id, def.name, texts, static_cast<int> (def.defaultValue)));
                break;
            }
            case ParamKind::Toggle:
                layout.add (std::make_unique<juce::AudioParameterBool> (id, def.name, def.defaultValue > 0.5f));
                break;
        }
    }
    return layout;
}

} // namespace korvelle
