#include "persist/appsettings.h"

AppSettings AppSettings::defaults()
{
    AppSettings s;
    s.FirstStart = true;
    s.CheckForUpdate = true;
    s.Ping_TimeOut = 100;
    s.ZUVO_TimeOut = 60;
    s.RefreshTime = 5000;
    s.WindowPos_Height = 8000;
    s.WindowPos_Width = 12000;
    s.WindowPos_Left = (1024 * TwipsPerPixel - s.WindowPos_Width) / 2;
    s.WindowPos_Top = (768 * TwipsPerPixel - s.WindowPos_Height) / 2;
    s.MinimizeToTray = true;
    s.Header = {1440, 1440, 1600, 2600, 1600, 1600};
    s.ShowConnectionType = true;
    s.ShowOnlineState = true;
    s.ShowActiveTimer = true;
    s.AutoArrangeIcons = true;
    s.ShowTooltipsInListview = true;
    s.UseMutiThreading = true;
    s.ThreadPriority = 2;
    s.Language = QStringLiteral("English.lng");
    s.HelpFile = QStringLiteral("NONE");
    s.DisplayStateChangedNotification = true;
    s.ZuvoDestinationPort = 9;
    return s;
}
