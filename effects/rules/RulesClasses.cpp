/*
 * Adds the class references of this group to the end of a list the caller owns. Entries already in
 * the list stay in front, and the new ones follow in the order written here.
 */
#include "effects/rules/RulesClasses.h"

#include "effects/rules/ScriptFonction.h"
#include "effects/sound/SoundEffets.h"
#include "effects/stats/GameStatistique.h"

void AppendRulesClasses(std::vector<TXalClassRef>& list) {
    // The braced list is a temporary whose references are copied out one at a time. Nothing looks
    // for duplicates, so a second call with the same list appends the same references again.
    for (TXalClassRef c :
         {TTypeScriptFonction::StaticClass(), TTypeScriptFonction_Fct_0Arg::StaticClass(),
          TTypeScriptFonction_Fct_1Arg::StaticClass(), TTypeScriptFonction_Fct_2Arg::StaticClass(),
          TTypeScriptFonction_Fct_3Arg::StaticClass(), TEffetExecuteScript::StaticClass(),
          TOrder_RunScript::StaticClass(), TXalValueAccesseurScript::StaticClass(),
          TXalValueAccesseurScript_TestOnly::StaticClass(),
          // player statistics
          TVargantStatistique::StaticClass(), TMapStatistique::StaticClass(), TCampaignStatistique::StaticClass(),
          // sound
          TSoundCanal::StaticClass(), TMusicCanal::StaticClass(), TVirtualSound_MetaData::StaticClass(),
          TVirtualSound_MetaDataContinuous::StaticClass(), TVirtualSound_MetaData3D::StaticClass(),
          TVirtualSound_MetaData3DContinuous::StaticClass(), TPlaySound::StaticClass(),
          TOrder_NewEffet_PlaySound::StaticClass(), TEffetWithSoundCanal::StaticClass(),
          TEffetMuteCanal::StaticClass(), TEffetUnMuteCanal::StaticClass(), TEffetStopCanal::StaticClass(),
          TEffetChangeVolumeCanal::StaticClass(), TOrder_NewEffet_ChangeVolume::StaticClass(),
          TEffetDescriptorNewMusicStop::StaticClass()})
        list.push_back(c);
}
