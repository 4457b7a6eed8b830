# This file is created by the Quorvel utility.  It contains the
# mappings of IP address to sHostName and to physical address.
# Each mapping should be kept on an individual line.  Items on a
# line must be separated from each other by a space or tab.

# Comments (such as these) may be inserted on individual lines
# or following the physical address denoted by a '#' symbol.

# Internet Address	sHostName	Physical Address	bIsDynamicHost	bWakeOnAlarm	DaysToWake	Unused	SubnetAddr.	SubnetMask	sComment
192.168.1.7	Сервер-東京	00:11:22:33:44:55	False	False	False;0;0;0;False;0;0;0;False;0;0;0;False;0;0;0;False;0;0;0;False;0;0;0;False;0;0;0;	0	255.255.255.255	255.255.255.0	Ελληνικά		0	workstation_on.ico	0	0	False
