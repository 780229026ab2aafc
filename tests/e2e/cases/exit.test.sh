# Ends with its argument.

#### no argument: 0 whatever the last status
false
exit
echo no
## status: 0

#### 99
exit 99
## status: 99

#### -1
exit -1
## status: 255

#### 256
exit 256
## status: 0

#### 1000
exit 1000
## status: 232

#### -257
exit -257
## status: 255

#### +7
exit +7
## status: 7

#### leading zeros
exit 007
## status: 7

#### leading blank
exit ' 7'
## status: 7

#### leading tab and sign
## escapes
exit '\t+8'
## status: 8

#### 2147483647
exit 2147483647
## status: 255

#### -2147483648
exit -2147483648
## status: 0

#### empty text is 0 (differs from bash)
## escapes
false
exit ''
## status: 0
## OK bash stderr: bash: line 2: exit: : numeric argument required
## OK dash stderr: dash: 2: exit: Illegal number:\x20
## OK bash/dash status: 2

#### blanks only are 0 (differs from bash)
## escapes
false
exit '   '
## status: 0
## OK bash stderr: bash: line 2: exit:    : numeric argument required
## OK dash stderr: dash: 2: exit: Illegal number:   \x20
## OK bash/dash status: 2

#### a redirection still opens
exit 8 > f
echo no
## status: 8
## after f:

#### from a variable
## env: N=42
exit $N
## status: 42

# Refused arguments.

#### 2147483648: out of range (differs from bash)
exit 2147483648
## stderr-n: tindle: exit 2147483648: numeric argument required
## status: 2
## OK bash stderr:
## OK dash stderr: dash: 1: exit: Illegal number: 2147483648
## OK bash status: 0

#### -2147483649: out of range (differs from bash)
exit -2147483649
## stderr-n: tindle: exit -2147483649: numeric argument required
## status: 2
## OK bash stderr:
## OK dash stderr: dash: 1: exit: Illegal number: -2147483649
## OK bash status: 255

#### far out of range
exit 99999999999999999999
## stderr-n: tindle: exit 99999999999999999999: numeric argument required
## status: 2

#### abc (differs from bash)
exit abc
echo no
## stderr-n: tindle: exit abc: numeric argument required
## status: 1
## OK bash stderr: bash: line 1: exit: abc: numeric argument required
## OK dash stderr: dash: 1: exit: Illegal number: abc
## OK bash/dash status: 2

#### abc def: not numeric wins over too many (differs from bash)
exit abc def
## stderr-n: tindle: exit abc: numeric argument required
## status: 1
## OK bash stderr: bash: line 1: exit: abc: numeric argument required
## OK dash stderr: dash: 1: exit: Illegal number: abc
## OK bash/dash status: 2

#### - (differs from bash)
exit -
## stderr-n: tindle: exit -: numeric argument required
## status: 1
## OK bash stderr: bash: line 1: exit: -: numeric argument required
## OK dash stderr: dash: 1: exit: Illegal number: -
## OK bash/dash status: 2

#### + (differs from bash)
exit +
## stderr-n: tindle: exit +: numeric argument required
## status: 1
## OK bash stderr: bash: line 1: exit: +: numeric argument required
## OK dash stderr: dash: 1: exit: Illegal number: +
## OK bash/dash status: 2

#### 5- (differs from bash)
exit 5-
## stderr-n: tindle: exit 5-: numeric argument required
## status: 1
## OK bash stderr: bash: line 1: exit: 5-: numeric argument required
## OK dash stderr: dash: 1: exit: Illegal number: 5-
## OK bash/dash status: 2

#### trailing blank (differs from bash)
exit '7 '
## stderr-n: tindle: exit 7 : numeric argument required
## status: 1
## OK bash/dash stderr:
## OK bash/dash status: 7

#### --5 (differs from bash)
exit --5
## stderr-n: tindle: exit --5: numeric argument required
## status: 1
## OK bash stderr: bash: line 1: exit: --5: numeric argument required
## OK dash stderr: dash: 1: exit: Illegal number: --5
## OK bash/dash status: 2

#### 12a (differs from bash)
exit 12a
## stderr-n: tindle: exit 12a: numeric argument required
## status: 1
## OK bash stderr: bash: line 1: exit: 12a: numeric argument required
## OK dash stderr: dash: 1: exit: Illegal number: 12a
## OK bash/dash status: 2

#### the message goes to standard error when redirected (differs from bash)
exit abc > f
## stderr-n: tindle: exit abc: numeric argument required
## status: 1
## after f:
## OK bash stderr: bash: line 1: exit: abc: numeric argument required
## OK dash stderr: dash: 1: exit: Illegal number: abc
## OK bash/dash status: 2

# Too many arguments stays.

#### 1 2: the shell reads on with status 1
exit 1 2
echo $?
## stdout: 1
## stderr-n: tindle: exit too many arguments

#### 1 2 as the last line
exit 1 2
## stderr-n: tindle: exit too many arguments
## status: 1

#### out of range and a second argument
exit 2147483648 1
echo $?
## stdout: 1
## stderr-n: tindle: exit too many arguments

#### a later exit
exit 1 2
exit 5
## stderr-n: tindle: exit too many arguments
## status: 5

#### no line end before the next output
exit 1 2
echo x
## stdout: x
## stderr-n: tindle: exit too many arguments
