# This file is created by the Quorvel utility.  It contains the
# mappings of IP address to sHostName and to physical address.
# Each mapping should be kept on an individual line.  Items on a
# line must be separated from each other by a space or tab.

# Comments (such as these) may be inserted on individual lines
# or following the physical address denoted by a '#' symbol.

# Internet Address	sHostName	Physical Address	bIsDynamicHost	bWakeOnAlarm	DaysToWake	Unused	SubnetAddr.	SubnetMask	sComment
