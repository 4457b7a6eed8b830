# This file is created by the Quorvel utility.  It contains the

192.168.1.20	nas	00:11:32:aa:bb:cc	True	False	True;7;30;0;False;0;0;0;False;0;0;0;False;0;0;0;False;0;0;0;False;0;0;0;False;0;0;0;	0	192.168.1.255	255.255.255.0	Büro	Office	0	server_on.ico	3	-2	True
10.0.0.1	pc	aa-bb
