/* The start-up limit: what exec of a static program that returns at once
 * costs. The bench starts it where a shell would read `exit`. */
int main(void)
{
    return 0;
}
