; The Windows installer of Yoklama (NSIS 3). scripts/package-windows.sh
; prepares the folder of what is shipped and passes it with the versions:
;
;   makensis -INPUTCHARSET UTF8 -DVERSION=0.1.0 -DVERSION4=0.1.0.0
;            -DSTAGE=<folder> -DOUTFILE=<installer> -DLICENSE_PAGE=<text>
;            -DQT_VERSION=...
;            -DCOMPILER="..." -DNSIS_VERSION=... [-DHAVE_TASK_XML] yoklama.nsi
;
; The i686 programs are what users install (the makers' components are
; 32-bit); the installer is a 32-bit program too and installs into
; $PROGRAMFILES32, "Program Files (x86)" on a 64-bit Windows. The makers'
; SDKs are not shipped: they come with the terminals and register their own
; controls. Neither are the build's stand-ins for them.
;
; The uninstaller removes what the list below installed and nothing else:
; the user's settings and record files live in %APPDATA%\Yoklama, and
; anything the user put into the program's folder keeps the folder. It also
; removes the nightly task that docs/windows-guide.md tells the user to create
; (\Yoklama\GeceToplama): left registered, the Task Scheduler would start a
; missing program every night.
;
; Every page speaks our own Turkish (dil/: the interface's strings and the
; buttons' and details' lines), not the tool's translation.

Unicode true
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!macro Required NAME
    !ifndef ${NAME}
        !error "${NAME} is not defined: scripts/package-windows.sh passes it"
    !endif
!macroend
!insertmacro Required VERSION
!insertmacro Required VERSION4
!insertmacro Required STAGE
!insertmacro Required OUTFILE
!insertmacro Required LICENSE_PAGE
!insertmacro Required QT_VERSION
!insertmacro Required COMPILER
!insertmacro Required NSIS_VERSION

!define PRODUCT "Yoklama"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Yoklama"
!define STARTMENU "$SMPROGRAMS\Yoklama"
!define TASK "\Yoklama\GeceToplama"

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "x64.nsh"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES32\Yoklama"
; A new version goes where the last one is, which replaces its programs.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show
BrandingText "${PRODUCT} ${VERSION}"

; --- what is shipped ----------------------------------------------------------

; One list serves both ways: the installer copies each file from the stage,
; the uninstaller deletes that very file, and folders go only when empty.
!macro YoklamaFiles FILE DIR
    !insertmacro ${FILE} "yoklama.exe"
    !insertmacro ${FILE} "yoklama-cli.exe"
    !insertmacro ${FILE} "README.md"
    !insertmacro ${FILE} "KAYNAKLAR.txt"
!ifdef HAVE_TASK_XML
    !insertmacro ${FILE} "yoklama-gece.xml"
!endif
    !insertmacro ${DIR} "docs"
    !insertmacro ${FILE} "docs\windows-guide.md"
    !insertmacro ${FILE} "docs\windows.md"
    !insertmacro ${FILE} "docs\schedule.md"
    !insertmacro ${DIR} "lisanslar"
    !insertmacro ${FILE} "lisanslar\LGPL-3.txt"
    !insertmacro ${FILE} "lisanslar\GPL-3.txt"
    !insertmacro ${FILE} "lisanslar\Qt-telif.txt"
!macroend

!macro InstallFile NAME
    File "/oname=$INSTDIR\${NAME}" "${STAGE}\${NAME}"
!macroend
!macro InstallDir NAME
    CreateDirectory "$INSTDIR\${NAME}"
!macroend
!macro RemoveFile NAME
    Delete "$INSTDIR\${NAME}"
!macroend
; Folders are removed after all the files: the uninstaller goes through the
; list twice, files first.
!macro SkipDir NAME
!macroend
!macro SkipFile NAME
!macroend
!macro RemoveDir NAME
    RMDir "$INSTDIR\${NAME}"
!macroend

; A running program's file can be neither replaced nor removed on Windows, and
; the install or the removal would be left half done (the uninstall entry gone,
; the program still there for the nightly task to start). Nothing is touched
; then: the user is told what to close.
!macro RefuseIfInUse NAME
    ${If} ${FileExists} "$INSTDIR\${NAME}"
        ClearErrors
        FileOpen $R0 "$INSTDIR\${NAME}" a
        ${If} ${Errors}
            MessageBox MB_ICONSTOP "$INSTDIR\${NAME} kullanımda: Yoklama ya da zamanlanmış görevi çalışıyor olabilir. Programı kapatıp görevin bitmesini bekleyin, sonra yeniden deneyin." /SD IDOK
            SetErrorLevel 32
            Abort
        ${EndIf}
        FileClose $R0
    ${EndIf}
!macroend

; --- the installer's details (Properties > Details) -----------------------

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=1055 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1055 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1055 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1055 "FileDescription" "${PRODUCT} ${VERSION} kurulumu"
VIAddVersionKey /LANG=1055 "LegalCopyright" "Qt ${QT_VERSION}: The Qt Company Ltd. ve katkıda bulunanlar, LGPL v3 (lisanslar\)"
VIAddVersionKey /LANG=1055 "Comments" "Qt ${QT_VERSION} (statik, LGPL v3); derleyici: ${COMPILER}; kurulum: NSIS ${NSIS_VERSION}"

; --- pages ------------------------------------------------------------------

!define MUI_ICON "${NSISDIR}\Contrib\Graphics\Icons\modern-install.ico"
!define MUI_UNICON "${NSISDIR}\Contrib\Graphics\Icons\modern-uninstall.ico"
!define MUI_ABORTWARNING
!define MUI_LICENSEPAGE_TEXT_TOP "Qt kütüphanesinin lisansı (LGPL v3)"
!define MUI_LICENSEPAGE_BUTTON "&Devam"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "Lisans metinleri programın klasörüne de kurulur. Devam etmek için Devam düğmesine basın."

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENSE_PAGE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "$(^NameDA) bu klasörden kaldırılacak: programlar, belgeler, Başlat menüsündeki kısayollar ve kayıtlıysa gece toplama görevi (Görev Zamanlayıcı'da ${TASK}). Ayarlar ve kayıt dosyaları (%APPDATA%\Yoklama) silinmez. $_CLICK"
!define MUI_UNCONFIRMPAGE_TEXT_LOCATION "Kaldırılacak klasör:"
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; makensis works in this script's folder.
!insertmacro MUI_LANGUAGEEX "dil" "Turkish"

; --- install -----------------------------------------------------------------

Function .onInit
    ; The uninstall entry and the shortcuts are the machine's: without an
    ; administrator's rights they could not be written.
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 != "admin"
        MessageBox MB_ICONSTOP "Yoklama'yı kurmak için yönetici yetkisi gerekir. Kurulumu yönetici olarak çalıştırın."
        SetErrorLevel 740
        Quit
    ${EndIf}
FunctionEnd

Section "Yoklama" SecMain
    SectionIn RO
    SetShellVarContext all
    !insertmacro RefuseIfInUse "yoklama.exe"
    !insertmacro RefuseIfInUse "yoklama-cli.exe"
    SetOutPath "$INSTDIR"
    SetOverwrite on
    !insertmacro YoklamaFiles InstallFile InstallDir

    WriteUninstaller "$INSTDIR\Uninstall.exe"

    CreateDirectory "${STARTMENU}"
    CreateShortcut "${STARTMENU}\Yoklama.lnk" "$INSTDIR\yoklama.exe" "" "$INSTDIR\yoklama.exe" 0
    CreateShortcut "${STARTMENU}\Yoklama'yı Kaldır.lnk" "$INSTDIR\Uninstall.exe" "" "$INSTDIR\Uninstall.exe" 0

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\yoklama.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    IntFmt $0 "0x%08X" $0
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

; --- uninstall ---------------------------------------------------------------

Function un.onInit
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 != "admin"
        MessageBox MB_ICONSTOP "Yoklama'yı kaldırmak için yönetici yetkisi gerekir. Kaldırmayı yönetici olarak çalıştırın."
        SetErrorLevel 740
        Quit
    ${EndIf}
FunctionEnd

; The nightly task, when there is one: asked first, so that a computer without
; it gets no error. A refused deletion is told only while the task's file is
; still in the Task Scheduler's store (System32\Tasks, seen past the 32-bit
; redirection): Wine's schtasks answers /Query with 0 for any name. Told, it
; also ends the uninstaller with exit code 3 (all else removed), for a script
; that ran it silently.
Function un.RemoveTask
    nsExec::ExecToStack '"$SYSDIR\schtasks.exe" /Query /TN "${TASK}"'
    Pop $0
    Pop $1
    ${If} $0 != 0
        DetailPrint "Gece toplama görevi (${TASK}) kayıtlı değil."
        Return
    ${EndIf}
    nsExec::ExecToStack '"$SYSDIR\schtasks.exe" /Delete /TN "${TASK}" /F'
    Pop $0
    Pop $1
    ${If} $0 == 0
        DetailPrint "Gece toplama görevi (${TASK}) silindi."
        Return
    ${EndIf}
    ${DisableX64FSRedirection}
    ${If} ${FileExists} "$WINDIR\System32\Tasks${TASK}"
        StrCpy $2 1
    ${Else}
        StrCpy $2 0
    ${EndIf}
    ${EnableX64FSRedirection}
    ${If} $2 == 0
        DetailPrint "Gece toplama görevi (${TASK}) kayıtlı değil."
        Return
    ${EndIf}
    DetailPrint "Gece toplama görevi (${TASK}) silinemedi ($0): $1"
    SetErrorLevel 3
    MessageBox MB_ICONEXCLAMATION "Gece toplama görevi (${TASK}) silinemedi. Görev Zamanlayıcı'dan silin; yoksa Windows her gece kaldırılmış programı başlatmaya çalışır." /SD IDOK
FunctionEnd

Section "Uninstall"
    SetShellVarContext all
    !insertmacro RefuseIfInUse "yoklama.exe"
    !insertmacro RefuseIfInUse "yoklama-cli.exe"
    Call un.RemoveTask
    !insertmacro YoklamaFiles RemoveFile SkipDir
    Delete "$INSTDIR\Uninstall.exe"
    !insertmacro YoklamaFiles SkipFile RemoveDir
    ; Without /r: a folder the user put files into stays, with them.
    RMDir "$INSTDIR"

    Delete "${STARTMENU}\Yoklama.lnk"
    Delete "${STARTMENU}\Yoklama'yı Kaldır.lnk"
    RMDir "${STARTMENU}"

    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
