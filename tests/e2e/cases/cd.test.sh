# Forms.

#### cd / then pwd
## dir-marks
cd /
pwd
## stdout: /

#### cd ..
## dir-marks
cd ..
pwd
## stdout: @P

#### cd .
## dir-marks
cd .
pwd
## stdout: @D

#### cd sub
## dir-marks
## file sub/.keep:
cd sub
pwd
## stdout: @D/sub

#### cd ./sub
## dir-marks
## file sub/.keep:
cd ./sub
pwd
## stdout: @D/sub

#### cd sub/deeper
## dir-marks
## file sub/deeper/.keep:
cd sub/deeper
pwd
## stdout: @D/sub/deeper

#### cd ../name
## dir-marks
## file other/.keep:
## file sub/.keep:
cd sub
cd ../other
pwd
## stdout: @D/other

#### a program runs in the new directory
## dir-marks
## file sub/.keep:
cd sub
/bin/pwd
## stdout: @D/sub

#### status 0
## dir-marks
false
cd /
echo $?
## stdout: 0

# No variable is touched.
#### PWD stays as it was (differs from bash)
## env: PWD=/nowhere
## dir-marks
cd /
echo $PWD
## stdout: /nowhere
## OK bash/dash stdout: /

#### cd into a file (message has no line end)
## dir-marks
## file f:
cd f
echo $?
pwd
## STDOUT:
1
@D
## END
## stderr-n: No suck file or directory

# Refusals.

#### cd '': the typo'd message, no line end (differs from bash)
## dir-marks
cd ''
echo $?
## stdout: 1
## stderr-n: No suck file or directory
## OK bash/dash stdout: 0
## OK bash/dash stderr:

#### a missing directory
## dir-marks
cd missing
pwd
## stdout: @D
## stderr-n: No suck file or directory

#### a missing absolute path
## dir-marks
cd /no/such/dir
echo $?
## stdout: 1
## stderr-n: No suck file or directory

#### two arguments: the directory stays
## dir-marks
## file a/.keep:
## file b/.keep:
cd a b
echo $?
pwd
## STDOUT:
1
@D
## END
## stderr-n: cd: too many argument

#### the message goes to standard error even when redirected
## dir-marks
cd missing > f
## stderr-n: No suck file or directory
## status: 1
## after f:

#### the last line's status
## dir-marks
cd missing
## stderr-n: No suck file or directory
## status: 1

# Without argument goes home.

#### to HOME
## dir-marks
cd /
cd
pwd
## stdout: @D

#### HOME from the environment
## env: HOME=/usr/bin
## dir-marks
cd
pwd
## stdout: /usr/bin

#### HOME as changed by export
## dir-marks
export HOME=/
cd
pwd
## stdout: /

#### HOME unset
## dir-marks
unset HOME
cd
echo $?
pwd
## STDOUT:
1
@D
## END
## stderr-n: cd: HOME not set

#### HOME unset, last line
## dir-marks
unset HOME
cd
## stderr-n: cd: HOME not set
## status: 1

#### HOME empty (differs from bash)
## dir-marks
export HOME=
cd
echo $?
## stdout: 1
## stderr-n: cd: HOME not set
## OK bash/dash stdout: 0
## OK bash/dash stderr:

#### HOME names no directory
## env: HOME=/no/such/dir
## dir-marks
cd
echo $?
## stdout: 1
## stderr-n: No suck file or directory
