#include "clapper/premiere.h"

namespace clapper {

const char* const syncPattern = "^(Synchroni|Sincroni|Synchronis|Synchronizuj|Synkroni|Синхрон|同期|동기화|同步)";
const char* const audioPattern = "^(Audio|Áudio|Аудио|オーディオ|오디오|音频)";

const char* const errorWords =
    "(fail|could not|cannot|unable|не мож|fehl|konnte nicht|impossib|échec|error|no se ha podido|no se pudo|"
    "não foi possível|не удалось|ошибк|できません|失敗|エラー|할 수 없|실패|无法|失败|錯誤)";

const Pattern& errorPattern() {
  static const Pattern pattern = compile(errorWords);
  return pattern;
}

const Titles clipMenuNames = titles({"Clip", "Clips", "Clip ", "Klip", "クリップ", "클립", "剪辑"});
const Titles windowMenuNames = titles({"Window", "Fenster", "Fenêtre", "Ventana", "Finestra", "Janela"});
const Titles timelinesTitles = titles({"Timelines", "Timeline"});
// Latin OK, Cyrillic ОК, and Ok.
const Titles confirmLabels = titles({"OK", "ОК", "Ok"});

const std::vector<std::string> audioRoles = {"AXRadioButton", "AXCheckBox", "AXButton"};

const std::vector<std::string> dialogSubroles = {"AXDialog", "AXSystemDialog", "AXFloatingDialog"};
const std::vector<std::string> progressRoles = {"AXProgressIndicator", "AXBusyIndicator"};

}  // namespace clapper
