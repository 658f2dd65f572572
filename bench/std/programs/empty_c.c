/* An empty C program: the start-up peer of the runtime entry. */
int main(void) { return 0; }
