#pragma once

// The names of the steps of the terminal sequences, as the reasons say them
// ("bağlantı başarısız: …"): one word for one step across every model.
namespace yoklama::steps {

inline constexpr const char* Connection = "bağlantı";
inline constexpr const char* Reconnection = "yeniden bağlantı";
inline constexpr const char* DeviceSelection = "cihaz seçimi";
inline constexpr const char* ClockSetting = "saat ayarı";
inline constexpr const char* RecordCount = "kayıt sayısı okuma";
inline constexpr const char* Disabling = "terminali devre dışı bırakma";
inline constexpr const char* Enabling = "terminali etkinleştirme";
inline constexpr const char* ReadStart = "okuma başlatma";
inline constexpr const char* Clearing = "kayıt silme";
inline constexpr const char* DoorOpening = "kapı açma";
inline constexpr const char* DoorCommand1 = "kapı açma (komut 1)";
inline constexpr const char* DoorCommand4 = "kapı açma (komut 4)";
inline constexpr const char* AdministratorDeletion = "yönetici silme";
inline constexpr const char* TemplateDownload = "şablon indirme";
inline constexpr const char* TemplateUpload = "şablon yükleme";

} // namespace yoklama::steps
