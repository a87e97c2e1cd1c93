; Yoklama's own Turkish texts of the installer's and the uninstaller's pages
; (the modern interface's strings, in the layout of NSIS's language files);
; Turkish.nlf beside it holds the buttons and the details lines. Every string
; the interface has is here, so that none falls back to English.
;Language: Turkish (1055)

!insertmacro LANGFILE "Turkish" = "Türkçe" "Turkce"

!ifdef MUI_WELCOMEPAGE
  ${LangFileString} MUI_TEXT_WELCOME_INFO_TITLE "$(^NameDA) Kurulum Sihirbazına hoş geldiniz"
  ${LangFileString} MUI_TEXT_WELCOME_INFO_TEXT "Bu sihirbaz $(^NameDA) programını bilgisayarınıza kuracak.$\r$\n$\r$\nKurulumdan önce çalışan diğer programları kapatmanız önerilir.$\r$\n$\r$\n$_CLICK"
!endif

!ifdef MUI_UNWELCOMEPAGE
  ${LangFileString} MUI_UNTEXT_WELCOME_INFO_TITLE "$(^NameDA) Kaldırma Sihirbazına hoş geldiniz"
  ${LangFileString} MUI_UNTEXT_WELCOME_INFO_TEXT "Bu sihirbaz $(^NameDA) programını bilgisayarınızdan kaldıracak.$\r$\n$\r$\nKaldırmadan önce $(^NameDA) programını kapatın.$\r$\n$\r$\n$_CLICK"
!endif

!ifdef MUI_LICENSEPAGE
  ${LangFileString} MUI_TEXT_LICENSE_TITLE "Lisans Sözleşmesi"
  ${LangFileString} MUI_TEXT_LICENSE_SUBTITLE "$(^NameDA) programını kurmadan önce lisans koşullarını okuyun."
  ${LangFileString} MUI_INNERTEXT_LICENSE_BOTTOM "Koşulları kabul ediyorsanız Kabul Ediyorum düğmesine basın. $(^NameDA) programını kurmak için koşulları kabul etmeniz gerekir."
  ${LangFileString} MUI_INNERTEXT_LICENSE_BOTTOM_CHECKBOX "Koşulları kabul ediyorsanız aşağıdaki kutuyu işaretleyin. $(^NameDA) programını kurmak için koşulları kabul etmeniz gerekir. $_CLICK"
  ${LangFileString} MUI_INNERTEXT_LICENSE_BOTTOM_RADIOBUTTONS "Koşulları kabul ediyorsanız aşağıdaki ilk seçeneği seçin. $(^NameDA) programını kurmak için koşulları kabul etmeniz gerekir. $_CLICK"
!endif

!ifdef MUI_UNLICENSEPAGE
  ${LangFileString} MUI_UNTEXT_LICENSE_TITLE "Lisans Sözleşmesi"
  ${LangFileString} MUI_UNTEXT_LICENSE_SUBTITLE "$(^NameDA) programını kaldırmadan önce lisans koşullarını okuyun."
  ${LangFileString} MUI_UNINNERTEXT_LICENSE_BOTTOM "Koşulları kabul ediyorsanız Kabul Ediyorum düğmesine basın. $(^NameDA) programını kaldırmak için koşulları kabul etmeniz gerekir."
  ${LangFileString} MUI_UNINNERTEXT_LICENSE_BOTTOM_CHECKBOX "Koşulları kabul ediyorsanız aşağıdaki kutuyu işaretleyin. $(^NameDA) programını kaldırmak için koşulları kabul etmeniz gerekir. $_CLICK"
  ${LangFileString} MUI_UNINNERTEXT_LICENSE_BOTTOM_RADIOBUTTONS "Koşulları kabul ediyorsanız aşağıdaki ilk seçeneği seçin. $(^NameDA) programını kaldırmak için koşulları kabul etmeniz gerekir. $_CLICK"
!endif

!ifdef MUI_LICENSEPAGE | MUI_UNLICENSEPAGE
  ${LangFileString} MUI_INNERTEXT_LICENSE_TOP "Metnin devamını görmek için Page Down tuşuna basın."
!endif

!ifdef MUI_COMPONENTSPAGE
  ${LangFileString} MUI_TEXT_COMPONENTS_TITLE "Bileşenlerin Seçimi"
  ${LangFileString} MUI_TEXT_COMPONENTS_SUBTITLE "$(^NameDA) programının kurulacak bileşenlerini seçin."
!endif

!ifdef MUI_UNCOMPONENTSPAGE
  ${LangFileString} MUI_UNTEXT_COMPONENTS_TITLE "Bileşenlerin Seçimi"
  ${LangFileString} MUI_UNTEXT_COMPONENTS_SUBTITLE "$(^NameDA) programının kaldırılacak bileşenlerini seçin."
!endif

!ifdef MUI_COMPONENTSPAGE | MUI_UNCOMPONENTSPAGE
  ${LangFileString} MUI_INNERTEXT_COMPONENTS_DESCRIPTION_TITLE "Açıklama"
  !ifndef NSIS_CONFIG_COMPONENTPAGE_ALTERNATIVE
    ${LangFileString} MUI_INNERTEXT_COMPONENTS_DESCRIPTION_INFO "Açıklamasını görmek için fareyi bir bileşenin üzerine getirin."
  !else
    ${LangFileString} MUI_INNERTEXT_COMPONENTS_DESCRIPTION_INFO "Açıklamasını görmek için bir bileşen seçin."
  !endif
!endif

!ifdef MUI_DIRECTORYPAGE
  ${LangFileString} MUI_TEXT_DIRECTORY_TITLE "Kurulum Klasörünün Seçimi"
  ${LangFileString} MUI_TEXT_DIRECTORY_SUBTITLE "$(^NameDA) programının kurulacağı klasörü seçin."
!endif

!ifdef MUI_UNDIRECTORYPAGE
  ${LangFileString} MUI_UNTEXT_DIRECTORY_TITLE "Kaldırılacak Klasörün Seçimi"
  ${LangFileString} MUI_UNTEXT_DIRECTORY_SUBTITLE "$(^NameDA) programının kaldırılacağı klasörü seçin."
!endif

!ifdef MUI_INSTFILESPAGE
  ${LangFileString} MUI_TEXT_INSTALLING_TITLE "Kuruluyor"
  ${LangFileString} MUI_TEXT_INSTALLING_SUBTITLE "$(^NameDA) kurulurken lütfen bekleyin."
  ${LangFileString} MUI_TEXT_FINISH_TITLE "Kurulum Tamamlandı"
  ${LangFileString} MUI_TEXT_FINISH_SUBTITLE "Kurulum başarıyla tamamlandı."
  ${LangFileString} MUI_TEXT_ABORT_TITLE "Kurulum Yarıda Kesildi"
  ${LangFileString} MUI_TEXT_ABORT_SUBTITLE "Kurulum tamamlanmadı."
!endif

!ifdef MUI_UNINSTFILESPAGE
  ${LangFileString} MUI_UNTEXT_UNINSTALLING_TITLE "Kaldırılıyor"
  ${LangFileString} MUI_UNTEXT_UNINSTALLING_SUBTITLE "$(^NameDA) kaldırılırken lütfen bekleyin."
  ${LangFileString} MUI_UNTEXT_FINISH_TITLE "Kaldırma Tamamlandı"
  ${LangFileString} MUI_UNTEXT_FINISH_SUBTITLE "Kaldırma başarıyla tamamlandı."
  ${LangFileString} MUI_UNTEXT_ABORT_TITLE "Kaldırma Yarıda Kesildi"
  ${LangFileString} MUI_UNTEXT_ABORT_SUBTITLE "Kaldırma tamamlanmadı."
!endif

!ifdef MUI_FINISHPAGE
  ${LangFileString} MUI_TEXT_FINISH_INFO_TITLE "$(^NameDA) Kurulum Sihirbazı tamamlandı"
  ${LangFileString} MUI_TEXT_FINISH_INFO_TEXT "$(^NameDA) bilgisayarınıza kuruldu.$\r$\n$\r$\nSihirbazı kapatmak için Bitir düğmesine basın."
  ${LangFileString} MUI_TEXT_FINISH_INFO_REBOOT "$(^NameDA) kurulumunun tamamlanması için bilgisayarınız yeniden başlatılmalı. Şimdi yeniden başlatılsın mı?"
!endif

!ifdef MUI_UNFINISHPAGE
  ${LangFileString} MUI_UNTEXT_FINISH_INFO_TITLE "$(^NameDA) Kaldırma Sihirbazı tamamlandı"
  ${LangFileString} MUI_UNTEXT_FINISH_INFO_TEXT "$(^NameDA) bilgisayarınızdan kaldırıldı.$\r$\n$\r$\nSihirbazı kapatmak için Bitir düğmesine basın."
  ${LangFileString} MUI_UNTEXT_FINISH_INFO_REBOOT "$(^NameDA) programının kaldırılmasının tamamlanması için bilgisayarınız yeniden başlatılmalı. Şimdi yeniden başlatılsın mı?"
!endif

!ifdef MUI_FINISHPAGE | MUI_UNFINISHPAGE
  ${LangFileString} MUI_TEXT_FINISH_REBOOTNOW "Şimdi yeniden başlat"
  ${LangFileString} MUI_TEXT_FINISH_REBOOTLATER "Daha sonra kendim yeniden başlatacağım"
  ${LangFileString} MUI_TEXT_FINISH_RUN "$(^NameDA) programını çalıştır"
  ${LangFileString} MUI_TEXT_FINISH_SHOWREADME "Beni oku dosyasını &göster"
  ${LangFileString} MUI_BUTTONTEXT_FINISH "&Bitir"
!endif

!ifdef MUI_STARTMENUPAGE
  ${LangFileString} MUI_TEXT_STARTMENU_TITLE "Başlat Menüsü Klasörünün Seçimi"
  ${LangFileString} MUI_TEXT_STARTMENU_SUBTITLE "$(^NameDA) kısayollarının konacağı Başlat menüsü klasörünü seçin."
  ${LangFileString} MUI_INNERTEXT_STARTMENU_TOP "Programın kısayollarının konacağı Başlat menüsü klasörünü seçin. Yeni bir klasör için bir ad da yazabilirsiniz."
  ${LangFileString} MUI_INNERTEXT_STARTMENU_CHECKBOX "Kısayol oluşturma"
!endif

!ifdef MUI_UNCONFIRMPAGE
  ${LangFileString} MUI_UNTEXT_CONFIRM_TITLE "$(^NameDA) Programını Kaldır"
  ${LangFileString} MUI_UNTEXT_CONFIRM_SUBTITLE "$(^NameDA) programı bilgisayarınızdan kaldırılacak."
!endif

!ifdef MUI_ABORTWARNING
  ${LangFileString} MUI_TEXT_ABORTWARNING "$(^Name) kurulumundan çıkmak istediğinize emin misiniz?"
!endif

!ifdef MUI_UNABORTWARNING
  ${LangFileString} MUI_UNTEXT_ABORTWARNING "$(^Name) kaldırma işleminden çıkmak istediğinize emin misiniz?"
!endif

!ifdef MULTIUSER_INSTALLMODEPAGE
  ${LangFileString} MULTIUSER_TEXT_INSTALLMODE_TITLE "Kullanıcıların Seçimi"
  ${LangFileString} MULTIUSER_TEXT_INSTALLMODE_SUBTITLE "$(^NameDA) programını hangi kullanıcılar için kurmak istediğinizi seçin."
  ${LangFileString} MULTIUSER_INNERTEXT_INSTALLMODE_TOP "$(^NameDA) programı yalnız sizin için mi, bu bilgisayarın bütün kullanıcıları için mi kurulsun? $(^ClickNext)"
  ${LangFileString} MULTIUSER_INNERTEXT_INSTALLMODE_ALLUSERS "Bu bilgisayarın bütün kullanıcıları için kur"
  ${LangFileString} MULTIUSER_INNERTEXT_INSTALLMODE_CURRENTUSER "Yalnız benim için kur"
!endif
