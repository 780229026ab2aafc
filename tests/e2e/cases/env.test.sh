# Sorted key value lines.
# Sorted by key, where bash's env keeps the order it was given.

# Keys compare byte by byte; a key that is a prefix of another comes first.
#### sorted by key
## clear-env
## env: b=5
## env: A_=3
## env: B=4
## env: AB=2
## env: A=1
env
## STDOUT:
A=1
AB=2
A_=3
B=4
b=5
## END

#### a value may hold '=' and blanks
## clear-env
## env: K=a=b c
env
## stdout: K=a=b c

#### an entry without '=' is skipped
## clear-env
## env: NOEQ
## env: A=1
env
## stdout: A=1

#### an argument is ignored (differs from bash)
## clear-env
## env: A=1
env -i foo
## stdout: A=1
## N-I bash/dash stdout:
## N-I bash/dash stderr: env: 'foo': No such file or directory
## N-I bash/dash status: 127

#### export NAME shows NAME= in its place (differs from bash)
## dir-marks
## clear-env
## env: Z=2
## env: A=1
export M
env
## STDOUT:
A=1
M=
Z=2
## END
## N-I bash STDOUT:
PWD=@D
Z=2
A=1
SHLVL=1
_=/usr/bin/env
## END
## N-I dash STDOUT:
Z=2
A=1
PWD=@D
## END

#### export adds in sorted order
## clear-env
## env: B=2
export C=3 A=1
env
## STDOUT:
A=1
B=2
C=3
## END

#### unset removes
## clear-env
## env: A=1
## env: B=2
## env: C=3
unset B
env
## STDOUT:
A=1
C=3
## END

#### into a pipe
## clear-env
## env: A=1
env | /bin/cat
## stdout: A=1

#### empty environment
## clear-env
env
## status: 0
