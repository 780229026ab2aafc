# Joins commands.

#### echo hi | cat
echo hi | cat
## stdout: hi

#### several programs
echo a | cat | cat | cat
## stdout: a

#### a built-in into a program
echo -n abc | wc -c
## stdout: 3

#### a built-in after a built-in
echo a | echo b
## stdout: b

#### a built-in after a program
/bin/echo a | echo b
## stdout: b

# Status is the last commands.

#### false | true
false | true
## status: 0

#### true | false
true | false
## status: 1

#### true | nosuch
true | nosuch
## stderr: nosuch: command not found
## status: 127

#### nosuch | true
nosuch | true
## stderr: nosuch: command not found

#### a program's code before the last
sh -c 'exit 3' | cat
echo $?
## stdout: 0

#### a program's code last
cat /dev/null | sh -c 'exit 3'
## status: 3

#### a built-in last
false | echo x
echo $?
## STDOUT:
x
0
## END

#### a built-in's failure last
true | cd missing
## stderr-n: No suck file or directory
## status: 1

# Builtins run in the shell.

#### ls | exit ends the shell (differs from bash)
ls | exit
echo no
## status: 0
## OK bash/dash stdout: no

#### exit with a status after a program (differs from bash)
/bin/echo x | exit 4
echo no
## status: 4
## OK bash/dash stdout: no
## OK bash/dash status: 0

# The refused exit writes its message; echo runs and sets the status.
#### exit 1 2 | echo x: the shell goes on
exit 1 2 | echo x
## stdout: x
## stderr-n: tindle: exit too many arguments

#### exit 1 2 | echo x, then $?
exit 1 2 | echo x
echo $?
## STDOUT:
x
0
## END
## stderr-n: tindle: exit too many arguments

#### cat reads the rest of the script and exit still ends the shell
cat | exit 3
echo no
## status: 3

#### a program before exit does not set the status
sh -c 'exit 7' | exit
## status: 0

#### exit's status over a later program's (differs from bash)
exit 5 | sh -c 'exit 7'
## status: 5
## OK bash/dash status: 7

#### a refused exit after a program
sh -c 'exit 7' | exit 1 2
## stderr-n: tindle: exit too many arguments
## status: 1

#### cd / | pwd (differs from bash)
## dir-marks
cd / | pwd
## stdout: /
## OK bash/dash stdout: @D

#### cd in a pipeline stays done (differs from bash)
## dir-marks
cd / | cat
pwd
## stdout: /
## OK bash/dash stdout: @D

# Exit ends the walk.
# Whether a command after exit ran shows in the file it would make.

#### exit | touch: touch never runs (differs from bash)
exit | touch made
echo no
## absent: made
## OK bash/dash stdout: no
## OK bash/dash after made:

#### exit 3 | touch (differs from bash)
exit 3 | touch made
## status: 3
## absent: made
## OK bash/dash status: 0
## OK bash/dash after made:

#### touch | exit: touch has run (differs from bash)
touch made | exit 4
echo no
## status: 4
## after made:
## OK bash/dash stdout: no
## OK bash/dash status: 0

#### refused exit | touch: touch runs
exit 1 2 | touch made
## stderr-n: tindle: exit too many arguments
## after made:

# Never waits on its own data.

#### yes | head -1
yes | head -1
## stdout: y

#### 100 MiB through two cats
head -c 104857600 /dev/zero | cat | cat | wc -c
## stdout: 104857600

#### a writer whose reader is a built-in
head -c 1000000 /dev/zero | echo done
## stdout: done

#### a writer whose reader is exit
head -c 1000000 /dev/zero | exit 5
## status: 5

# Programs get only the standard descriptors.

#### first of two
ls /proc/self/fd | cat
## STDOUT:
0
1
2
3
## END

#### in the middle
echo x | ls /proc/self/fd | cat
## STDOUT:
0
1
2
3
## END

#### last, after a program
true | ls /proc/self/fd
## STDOUT:
0
1
2
3
## END

#### first of four
ls /proc/self/fd | cat | cat | cat
## STDOUT:
0
1
2
3
## END

#### with an output file
ls /proc/self/fd > f
## AFTER f:
0
1
2
3
## END

#### with an input file
## file in: x
ls /proc/self/fd < in | cat
## STDOUT:
0
1
2
3
## END

#### with a here-document
ls /proc/self/fd << EOF | cat
x
EOF
## STDOUT:
0
1
2
3
## END

# Lines that opened, rejected and handed over descriptors leave nothing behind.
#### after lines that used descriptors
cat < missing
echo a > /no/dir/f
echo a > f1 > f2
echo a | echo b | echo c
export 1A | unset 2B | echo
cat << E | cat
x
E
ls /proc/self/fd
## STDOUT:
c

x
0
1
2
3
## END
## STDERR:
tindle: missing: No such file or directory
tindle: /no/dir/f: Permission denied
## END
