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

const Titles& clipMenuNames() {
  static const Titles table = titles({"Clip", "Clips", "Clip ", "Klip", "クリップ", "클립", "剪辑"});
  return table;
}

const Titles& windowMenuNames() {
  static const Titles table = titles({"Window", "Fenster", "Fenêtre", "Ventana", "Finestra", "Janela"});
  return table;
}

const Titles& timelinesTitles() {
  static const Titles table = titles({"Timelines", "Timeline"});
  return table;
}

// Latin OK, Cyrillic ОК, and Ok.
const Titles& confirmLabels() {
  static const Titles table = titles({"OK", "ОК", "Ok"});
  return table;
}

const std::vector<std::string>& audioRoles() {
  static const std::vector<std::string> table = {"AXRadioButton", "AXCheckBox", "AXButton"};
  return table;
}

const std::vector<std::string>& dialogSubroles() {
  static const std::vector<std::string> table = {"AXDialog", "AXSystemDialog", "AXFloatingDialog"};
  return table;
}

const std::vector<std::string>& progressRoles() {
  static const std::vector<std::string> table = {"AXProgressIndicator", "AXBusyIndicator"};
  return table;
}

}  // namespace clapper
